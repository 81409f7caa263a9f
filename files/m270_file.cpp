#include "files/m270_file.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/file_io.h"
#include "files/mechanism_file.h"
#include "main/fatal_error.h"

namespace zan {

namespace {

// The rest of a file as text, read as whitespace-separated numbers.
class NumberStream {
 public:
  explicit NumberStream(std::FILE* f) : text_(rest_of(f)) {}
  bool next(double& v) {
    const char* start = text_.c_str() + pos_;
    char* end = nullptr;
    v = std::strtod(start, &end);
    if (end == start) return false;
    pos_ += static_cast<size_t>(end - start);
    return true;
  }

 private:
  std::string text_;
  size_t pos_ = 0;
};

void read_binary(std::FILE* f, Model& m, const std::string& path) {
  const int n = m.curves.nexp;
  std::string block(static_cast<size_t>(8) * n, '\0');
  if (n > 0 && std::fread(block.data(), 1, block.size(), f) != block.size())
    fatal_error("Wrong M270 file [%s].", path.c_str());
  const auto* p = reinterpret_cast<const unsigned char*>(block.data());
  for (int i = 0; i < n; ++i) m.curves.iexp[i] = get_float_le(p + 4 * i);
  for (int i = 0; i < n; ++i) {
    if (!volts_to_mv(get_float_le(p + 4 * (n + i)), m.curves.epot[i]))
      fatal_error("Wrong M270 file [%s].", path.c_str());
  }
}

void read_text(std::FILE* f, Model& m, const std::string& path) {
  NumberStream in(f);
  for (int i = 0; i < m.curves.nexp; ++i) {
    double current, volts, time;
    if (!in.next(current) || !in.next(volts)) fatal_error("Wrong M270 file [%s].", path.c_str());
    in.next(time);  // the time column is skipped
    m.curves.iexp[i] = static_cast<float>(current);
    if (!volts_to_mv(volts, m.curves.epot[i])) fatal_error("Wrong M270 file [%s].", path.c_str());
  }
}

// The measured potential at a programme index must equal the expected one; an index
// past the measured points is a mismatch too.
void check_at(const Model& m, long index, int expect, const char* name) {
  if (index < 0 || index >= m.curves.nexp || m.curves.epot[index] != expect)
    fatal_error("Wrong %s value in M270 file.", name);
}

void check_programme(Model& m) {
  ExperimentParameters& p = m.par;
  const int delta = m.curves.epot[0] - p.IP;
  p.IP = static_cast<int16_t>(p.IP + delta);
  p.FP = static_cast<int16_t>(p.FP + delta);
  const int si = p.SI;
  auto steps = [si](int a, int b) { return static_cast<long>(std::abs(a - b) / si); };
  switch (p.segments) {
    case 1: {
      const long n = steps(p.IP, p.FP);
      if (p.technique == Technique::SWV) {
        // The pair of the last step: the mean of its two pulses.
        const long k = 2 * n + 2;
        if (k >= m.curves.nexp) fatal_error("Wrong %s value in M270 file.", "FP");
        if ((m.curves.epot[k] + m.curves.epot[k - 1]) / 2 != p.FP)
          fatal_error("Wrong %s value in M270 file.", "FP");
      } else {
        check_at(m, n, p.FP, "FP");
      }
      break;
    }
    case 2: {
      p.V1 = static_cast<int16_t>(p.V1 + delta);
      long n = steps(p.IP, p.V1);
      check_at(m, n, p.V1, "V1");
      n += steps(p.V1, p.FP);
      check_at(m, n, p.FP, "FP");
      break;
    }
    case 3: {
      p.V1 = static_cast<int16_t>(p.V1 + delta);
      long n = steps(p.IP, p.V1);
      check_at(m, n, p.V1, "V1");
      p.V2 = static_cast<int16_t>(p.V2 + delta);
      n += steps(p.V1, p.V2);
      check_at(m, n, p.V2, "V2");
      n += steps(p.V2, p.FP);
      check_at(m, n, p.FP, "FP");
      break;
    }
    default:
      fatal_error("Invalid ncycle in %s\n", "get_m270");
  }
}

}  // namespace

void get_m270(Model& m, const std::string& path) {
  std::FILE* f = open_for_reading(path);
  if (!f) fatal_error("Unable to read M270 file [%s].", path.c_str());
  FileCloser closer{f};

  std::string title;
  read_file_line(f, title);
  m.par.V1 = POTENTIAL_PASS;
  m.par.V2 = POTENTIAL_PASS;
  m.par.segments = 1;
  if (title.compare(0, 9, "PN  Model") != 0) fatal_error("Wrong M270 file [%s].", path.c_str());

  // The NP line sets the point count; a header without one keeps the count already
  // held (that of a companion fit file read before).
  int16_t nexp = m.curves.nexp;
  const char dat = get_header(f, m, nexp, path, "Wrong M270 file [%s].");
  // The arrays hold MAX_POINTS points; a file with more, or with none, is refused.
  if (nexp < 1 || nexp > MAX_POINTS) fatal_error("Wrong M270 file [%s].", path.c_str());
  m.curves.nexp = nexp;
  std::fgetc(f);  // the byte after END
  if (dat == 'B') {
    read_binary(f, m, path);
  } else {
    read_text(f, m, path);
  }
  if (m.par.technique == Technique::CA) return;
  // A scan increment of 0 mV describes no programme.
  if (m.par.SI <= 0) fatal_error("Wrong %s value in M270 file.", "SI");
  check_programme(m);
}

}  // namespace zan
