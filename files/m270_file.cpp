#include "files/m270_file.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/fatal_error.h"
#include "files/curve_data.h"
#include "files/file_access.h"
#include "files/mechanism_file.h"
#include "files/text_lines.h"

namespace zan {

namespace {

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
  const bool read = dat == 'B' ? read_binary_blocks(f, m.curves) : read_text_rows(f, m.curves);
  if (!read) fatal_error("Wrong M270 file [%s].", path.c_str());
  if (m.par.technique == Technique::CA) return;
  // A scan increment of 0 mV describes no programme.
  if (m.par.SI <= 0) fatal_error("Wrong %s value in M270 file.", "SI");
  check_programme(m);
}

}  // namespace zan
