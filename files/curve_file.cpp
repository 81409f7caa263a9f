// Curve files.
//
// Simulation file (".sim"), written in binary mode:
//   "VA  Zurid 270 Simulation (ZAN 2.4)" CR LF
//   "FV  4.30" CR LF
//   the parameter header, "EXT" through "END", CR LF line ends
//   one byte 0x1A
//   NP currents (A), NP potentials (V), then the times (s) of the programme; every
//   number an IEEE-754 32-bit real, least-significant byte first. The number of
//   times is not stored: they are built from the programme step by step.
// A header without "DAT BINARY" carries its data as text instead: one row per point,
// current, potential and a third number that is skipped.
//
// ASCII curve file (".prn"), CR LF line ends:
//   "/* ASCII E i t */"                  the column letters: E potential (V),
//                                        i current (A), t time (s), - none
//   "%.3f %E %G" per point
//   "END"                                (not written for CA; any case when read)
//
// Written currents are slope x isim + intcp of the graph scaling.
#include "files/curve_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/fatal_error.h"
#include "base/scan_fields.h"
#include "base/version.h"
#include "files/atomic_file.h"
#include "files/curve_data.h"
#include "files/file_access.h"
#include "files/mechanism_file.h"
#include "files/text_lines.h"
#include "model/programme_legs.h"

namespace zan {

namespace {

const char kSimTitle[] = "VA  Zurid 270 Simulation";

// The points a writer may take from the arrays.
int points_to_write(const ExperimentParameters& p) {
  if (p.NP < 0) return 0;
  return p.NP > MAX_POINTS ? MAX_POINTS : p.NP;
}

float written_current(const CurveToWrite& c, int i) { return c.scale.slope * c.curves.isim[i] + c.scale.intcp; }

// The time block of a simulation file: the programme replayed step by step into a
// 32-bit accumulator, each sum taken in double precision and stored back.
class TimeBlock {
 public:
  TimeBlock(FloatWriter& out, const ExperimentParameters& p) : out_(out), p_(p) {}

  void write() {
    const ExperimentParameters& p = p_;
    const int cycles = p.NC < 1 ? 1 : p.NC;
    for (int cycle = 1; cycle <= cycles && !out_.full(); ++cycle) {
      if (p.technique == Technique::SWV) {
        pulses();
      } else {
        step();
      }
      const ProgrammeLegs legs = programme_legs(p);
      for (int k = 0; k < legs.count; ++k) {
        if (k > 0) vertex_delay();
        sweep(legs.vertex[k], legs.vertex[k + 1]);
      }
      if (p.NC > cycle) vertex_delay();
    }
  }

 private:
  void add(double dt) { t_ = static_cast<float>(static_cast<double>(t_) + dt); }
  void emit(double dt) {
    add(dt);
    out_.put(t_);
  }
  void vertex_delay() {
    if (p_.VD > 0) add(p_.VD);
  }
  // One potential step: its end, or with AM All the end of each quarter.
  void step() {
    if (p_.AM != AM_ALL) {
      emit(p_.ST);
    } else {
      for (int q = 0; q < 4; ++q) emit(p_.ST / 4);
    }
  }
  // One square-wave period: the forward and the reverse pulse.
  void pulses() {
    emit(p_.ST / 2);
    emit(p_.ST / 2);
  }
  void sweep(int from, int to) {
    const int count = p_.SI > 0 ? std::abs(to - from) / p_.SI : 0;
    emit(p_.ST);
    if (p_.technique == Technique::SWV) pulses();
    for (int k = 0; k < count && !out_.full(); ++k) {
      switch (p_.technique) {
        case Technique::CV:
        case Technique::SDC: step(); break;
        case Technique::SWV: pulses(); break;
        case Technique::CA: break;
      }
    }
  }

  FloatWriter& out_;
  const ExperimentParameters& p_;
  float t_ = 0;
};

void write_sim(std::FILE* f, const CurveToWrite& c) {
  std::fprintf(f, "VA  Zurid 270 Simulation (ZAN %d.%d)\r\n", VERSION_MAJOR, VERSION_MINOR);
  std::fputs("FV  4.30\r\n", f);
  ExperimentParameters& p = c.par;
  put_header(f, p);
  std::fputc(0x1A, f);
  const int n = points_to_write(p);
  FloatWriter out(f);
  for (int i = 0; i < n; ++i) out.put(written_current(c, i));
  for (int i = 0; i < n; ++i) out.put(static_cast<float>(c.curves.epot[i] / 1000.0));
  if (p.technique == Technique::CA) {
    // A chronoamperogram has one cycle of fixed acquisition; ten points at IP
    // precede the step, the last of them at time 0.
    p.AM = 4;
    p.NC = 1;
    for (int i = 0; i < n; ++i) out.put(static_cast<float>(ca_time(i, p.ST)));
  } else {
    TimeBlock(out, p).write();
  }
}

void write_ascii(std::FILE* f, const CurveToWrite& c) {
  const ExperimentParameters& p = c.par;
  std::fputs("/* ASCII E i t */\r\n", f);
  const int n = points_to_write(p);
  for (int i = 0; i < n; ++i) {
    std::fprintf(f, "%.3f %E %G\r\n", c.curves.epot[i] / 1000.0, static_cast<double>(written_current(c, i)),
                 point_time(p, i));
  }
  if (p.technique != Technique::CA) std::fputs("END\r\n", f);
}

// The number of times a simulation file of these settings holds after its current and
// potential blocks of n points, counted as the writer writes them; a count above
// limit stops the count there (a header of 32767 cycles of a long scan would
// otherwise take minutes to count).
long time_values(const ExperimentParameters& p, int n, long limit) {
  if (p.technique == Technique::CA) return n;
  FloatWriter counter(nullptr, limit);
  TimeBlock(counter, p).write();
  return counter.count();
}

// The bytes from the stream's position to the end of the file.
long bytes_left(std::FILE* f) {
  const long at = std::ftell(f);
  if (at < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
  const long end = std::ftell(f);
  if (end < 0 || std::fseek(f, at, SEEK_SET) != 0) return -1;
  return end - at;
}

struct SimReader {
  Model& m;
  const std::string& path;

  [[noreturn]] void wrong() const { fatal_error("Wrong simulation file [%s].", path.c_str()); }
  // The refusal with what the file lacks after the specified sentence.
  [[noreturn]] void wrong(const std::string& what) const {
    const std::string message = "Wrong simulation file [" + path + "]. " + what;
    fatal_error("%s", message.c_str());
  }

  // The two blocks after the 0x1A byte, nexp currents, then nexp potentials, and the
  // time block that ends the file. A file cut short anywhere in them is refused with
  // what is missing: a curve read as shorter than it was written is no curve.
  void binary(std::FILE* f) {
    const int n = m.curves.nexp;
    char what[200];
    if (std::fgetc(f) == EOF) {
      std::snprintf(what, sizeof what, "It ends after its header, before the data blocks of %d points.", n);
      wrong(what);
    }
    const long left = bytes_left(f);
    const long blocks = 8L * n;
    if (left >= 0 && left < blocks) {
      std::snprintf(what, sizeof what, "It ends in its current and potential blocks: %ld of %ld bytes are there.",
                    left, blocks);
      wrong(what);
    }
    if (!read_binary_blocks(f, m.curves)) {
      wrong("Its current and potential blocks hold a current that is no number or a potential beyond 32.767 V.");
    }
    if (left < 0) return;  // a stream that cannot tell its size: the blocks were whole
    // The count is bounded a little past what the file holds: enough to say how many
    // values it lacks, without replaying a header of 32767 cycles to its end.
    constexpr long kCountBeyond = 1 << 20;
    const long times = (left - blocks) / 4;
    const long expected = time_values(m.par, n, times + kCountBeyond);
    if (times < expected) {
      std::snprintf(what, sizeof what, "Its time block ends after %ld of its %s%ld values.", times,
                    expected > times + kCountBeyond ? "more than " : "", std::min(expected, times + kCountBeyond));
      wrong(what);
    }
  }

  // Text data: per point a current, a potential and a skipped third number.
  void text(std::FILE* f) {
    if (!read_text_rows(f, m.curves)) {
      wrong("Its data rows were expected after the header: " + std::to_string(m.curves.nexp) +
            " of a current in A, a potential in V and a time.");
    }
  }
};

// Column letters of an ASCII title line, read from its tenth character as "%c %c %c"
// reads them: the first is the character there, each later one the next character
// after blanks; letters that are absent stay blank.
void column_letters(const std::string& title, char letters[3]) {
  letters[0] = letters[1] = letters[2] = ' ';
  size_t pos = 9;
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      while (pos < title.size() && std::isspace(static_cast<unsigned char>(title[pos]))) ++pos;
    }
    if (pos >= title.size()) return;
    letters[k] = title[pos++];
  }
}

bool is_blank_line(const std::string& line) {
  for (char c : line) {
    if (!std::isspace(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool is_end_line(const std::string& line) {
  return line.size() >= 3 && std::toupper(static_cast<unsigned char>(line[0])) == 'E' &&
         std::toupper(static_cast<unsigned char>(line[1])) == 'N' &&
         std::toupper(static_cast<unsigned char>(line[2])) == 'D';
}

}  // namespace

bool curve_writable(const CurveToWrite& c) {
  const int n = points_to_write(c.par);
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(written_current(c, i))) return false;
  }
  return true;
}

bool curve_writable(const Model& m) {
  ExperimentParameters par = m.par;
  return curve_writable(CurveToWrite{par, m.scale, m.curves});
}

double point_time(const ExperimentParameters& p, int i) {
  switch (p.technique) {
    case Technique::CA: return ca_time(i, p.ST);
    case Technique::SWV: return i * p.ST * 0.5;
    default: return i * p.ST;
  }
}

namespace {

// The whole file under its temporary name, finished but not in place.
void write_finished(const CurveToWrite& c, const std::string& path, SaveSync sync, AtomicFile& out) {
  // Its own readers refuse a current that is no number: such a curve is not written.
  if (!curve_writable(c)) fatal_error("Current is not a finite number: [%s] not written.", path.c_str());
  const bool simulation = kind_of(path) == FileKind::Sim;
  if (!out.open(path, sync)) fatal_error("Unable to write simulation file [%s].", path.c_str());
  if (simulation) {
    write_sim(out.file(), c);
  } else {
    write_ascii(out.file(), c);
  }
  if (!out.finish()) fatal_error("Unable to write simulation file [%s].", path.c_str());
}

}  // namespace

void put_curve(Model& m, const std::string& path, SaveSync sync) {
  AtomicFile out;
  write_finished(CurveToWrite{m.par, m.scale, m.curves}, path, sync, out);
  place_curve(out, path);
}

void write_curve_aside(const CurveToWrite& c, const std::string& path, AtomicFile& out, SaveSync sync) {
  write_finished(c, path, sync, out);
}

void place_curve(AtomicFile& out, const std::string& path) {
  if (!out.place()) fatal_error("Unable to write simulation file [%s].", path.c_str());
}

void get_sim(Model& m, const std::string& path) {
  std::FILE* f = open_for_reading(path);
  if (!f) fatal_error("Unable to read simulation file [%s].", path.c_str());
  FileCloser closer{f};
  SimReader reader{m, path};
  std::string title;
  if (!read_file_line(f, title) || title.compare(0, 24, kSimTitle) != 0) {
    refuse_at_line("Wrong simulation file [%s].", path, 1,
                   std::string("the title ") + kSimTitle + " was expected");
  }
  // The NP line sets the point count; a header without one keeps the count already
  // held (that of a companion fit file read before).
  int16_t nexp = m.curves.nexp;
  const char dat = get_header(f, m, nexp, path, "Wrong simulation file [%s].");
  // The arrays hold MAX_POINTS points; a file with more, or with none, is refused.
  if (nexp < 1 || nexp > MAX_POINTS) reader.wrong("Its header's NP, a point count from 1 to 4000, was expected.");
  m.curves.nexp = nexp;
  if (dat == 'B') {
    reader.binary(f);
  } else {
    reader.text(f);
  }
}

void get_ascii(Model& m, const std::string& path) {
  std::FILE* f = open_for_reading(path);
  if (!f) fatal_error("Unable to read ASCII file [%s].", path.c_str());
  FileCloser closer{f};
  LineCount lines;
  // The file's message, then the line and what was expected on it.
  auto wrong = [&](long line, const std::string& expected) {
    refuse_at_line("Wrong source ASCII file [%s].", path, line, expected);
  };
  const char* letters_expected =
      "the title /* ASCII followed by three column letters, each E, i, t or -, was expected";

  std::string line;
  if (!read_file_line(f, line) || line.compare(0, 9, "/* ASCII ") != 0) wrong(1, letters_expected);
  lines.take(line);
  char letters[3];
  column_letters(line, letters);
  for (char c : letters) {
    if (c != 'E' && c != 'i' && c != 't' && c != '-') wrong(1, letters_expected);
  }
  if (letters[0] == '-' || letters[1] == '-') {
    // The specified text has no period here; the line and what was expected follow.
    const std::string message = "Wrong source ASCII file [" + path +
                                "] (line 1: a potential or a current in the first two columns was expected)";
    fatal_error("%s", message.c_str());
  }

  // A row with fewer numbers than columns keeps the previous row's values in the
  // missing columns.
  float values[3] = {0, 0, 0};
  int n = 0;
  bool ended = false;    // the END line was read
  float first_time = 0;  // of the first row, when the file has a time column
  while (read_file_line(f, line)) {
    lines.take(line);
    if (is_end_line(line)) {
      ended = true;
      break;
    }
    if (is_blank_line(line)) continue;
    ScanFields row(line.c_str());
    row.real(values[0]).real(values[1]).real(values[2]);
    if (row.count() == 0) wrong(lines.current(), "numbers were expected, one per column");
    if (n >= MAX_POINTS) wrong(lines.current(), "END was expected after 4000 points, the most a curve holds");
    for (int k = 0; k < 3; ++k) {
      if (letters[k] == 'E' && !volts_to_mv(values[k], m.curves.epot[n])) {
        wrong(lines.current(), "a potential in volts from -32.768 to 32.767 was expected");
      }
      if (letters[k] == 'i') m.curves.iexp[n] = values[k];
      if (letters[k] == 't' && n == 0) first_time = values[k];
    }
    ++n;
  }
  if (n == 0) wrong(lines.current() + (ended ? 0 : 1), "a first point was expected");  // no curve at all
  // Every curve but a chronoamperogram ends with END; a chronoamperogram's times start
  // before its step, below 0. A file with times from 0 that ends without END was cut
  // at a line end and would read as a shorter curve.
  const bool timed = letters[0] == 't' || letters[1] == 't' || letters[2] == 't';
  if (!ended && timed && first_time >= 0) {
    const std::string message = "Wrong source ASCII file [" + path + "]. It ends after line " +
                                std::to_string(lines.current()) + " without its END line: the curve is cut short.";
    fatal_error("%s", message.c_str());
  }
  m.curves.nexp = static_cast<int16_t>(n);
  const bool potentials = letters[0] == 'E' || letters[1] == 'E' || letters[2] == 'E';
  if (potentials) std::copy(m.curves.epot, m.curves.epot + n, m.curves.eexp);
  m.curves.eexp_known = potentials ? 1 : 0;
}

}  // namespace zan
