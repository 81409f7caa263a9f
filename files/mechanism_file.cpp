// Mechanism files (".mec"). Layout, every line ending CR LF:
//   "/* Mechanism */"
//   the parameter header, "EXT" through "END"
//   nspecies, then per species "conc D"            (mM, cm^2/s)
//   nredox, then per couple "Ox Red n E Ke alpha"  (E in integer mV)
//   nchem, then per reaction "a b c d Kf Kb"       (0 = no species)
//   optionally "Analysis", then "keyword [item] first last step" lines
// Each count line is read for its leading integer; the comment after it is text.
// The comments of the count lines carry code-page-437 bytes: alpha 0xE0, the
// arrow's line 0xC4. Species numbers are 1-based; Analysis items are written 1-based
// and held 0-based.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "base/fatal_error.h"
#include "base/number_scan.h"
#include "files/atomic_file.h"
#include "files/file_access.h"
#include "files/mechanism_file.h"
#include "files/text_lines.h"
#include "model/analysis_series.h"
#include "model/keywords.h"

namespace zan {

namespace {

constexpr char TITLE[] = "/* Mechanism */";
constexpr char TITLE_PREFIX[] = "/* Mechanism ";  // what the reader requires: 13 bytes
constexpr char WRONG_FILE[] = "Wrong mechanism file [%s].";

// Analysis keywords 7..17 address a couple, a reaction or a species.
constexpr int16_t FIRST_ITEM_KEYWORD = 7;

// A number read as a 32-bit real the way the C library's %g does: beyond the
// range of a float it becomes an infinity.
float narrow(double v) {
  if (v > FLT_MAX) return HUGE_VALF;
  if (v < -FLT_MAX) return -HUGE_VALF;
  return static_cast<float>(v);
}

class MechanismReader {
 public:
  MechanismReader(std::FILE* f, Model& m, const std::string& path) : f_(f), m_(m), path_(path) {}

  void title() {
    if (!read(line_) || line_.compare(0, 13, TITLE_PREFIX) != 0)
      wrong(1, "the title /* Mechanism */ was expected");
  }

  void species() {
    Mechanism& mech = m_.mech;
    mech.nspecies = count(1, MAX_SPECIES, "the number of species, 1 to 20,");
    for (int i = 0; i < mech.nspecies; ++i) {
      const char* p = next_line("species", i, mech.nspecies);
      double v = 0;
      if (!scan_double(p, v)) continue;
      m_.conc[i] = v;
      if (scan_double(p, v)) mech.D[i] = narrow(v);
    }
  }

  void couples() {
    Mechanism& mech = m_.mech;
    mech.nredox = count(1, MAX_REDOX, "the number of couples, 1 to 10,");
    for (int i = 0; i < mech.nredox; ++i) {
      RedoxCouple& c = mech.redox[i];
      const char* p = next_line("couple", i, mech.nredox);
      if (integer(p, c.Ox) && integer(p, c.Red) && integer(p, c.n) && integer(p, c.E) && real(p, c.Ke)) {
        real(p, c.alpha);
      }
      // Fields the line did not fill keep their values; they are checked alike.
      if (!is_species(c.Ox, 1) || !is_species(c.Red, 1)) {
        wrong(lines_.current(), "couple " + std::to_string(i + 1) + "'s Ox and Red, species from 1 to " +
                                    std::to_string(mech.nspecies) + ", were expected");
      }
    }
  }

  void reactions() {
    Mechanism& mech = m_.mech;
    mech.nchem = count(0, MAX_CHEM, "the number of reactions, 0 to 10,");
    for (int i = 0; i < mech.nchem; ++i) {
      ChemicalReaction& r = mech.chem[i];
      const char* p = next_line("reaction", i, mech.nchem);
      if (integer(p, r.a) && integer(p, r.b) && integer(p, r.c) && integer(p, r.d) && real(p, r.Kf)) {
        real(p, r.Kb);
      }
      if (!is_species(r.a, 0) || !is_species(r.b, 0) || !is_species(r.c, 0) || !is_species(r.d, 0)) {
        wrong(lines_.current(), "reaction " + std::to_string(i + 1) +
                                    "'s a, b, c and d, species from 0 (none) to " + std::to_string(mech.nspecies) +
                                    ", were expected");
      }
    }
  }

  // After get_header: the lines it read, counted from the position of the stream.
  void header_read(std::FILE* f) {
    const long at = std::ftell(f);
    lines_ = LineCount(at < 0 ? 0 : line_number(at) - 1);
  }

  // The Analysis section: entries up to the first line whose first word is not an
  // analysis keyword, or the end of the file. A line that names no existing item,
  // lacks a value or gives a series that never ends is refused with its line number.
  int16_t analysis() {
    if (!read(line_) || line_.compare(0, 8, "Analysis") != 0) return 0;
    int16_t n = 0;
    for (;;) {
      const long at = std::ftell(f_);
      if (!read_file_line(f_, line_)) break;
      const char* p = line_.c_str();
      const int16_t key = match_keyword(p, AnalysisKeywords);
      if (key < 0) break;
      if (n == MAX_ANALYSIS) wrong_entry(at, key, "more than 18 entries");
      AnalysisEntry& e = m_.analysis[n];
      e.keyword = key;
      bool complete = true;
      if (key >= FIRST_ITEM_KEYWORD) {
        // The item is written 1-based.
        long item = 0;
        complete = scan_long(p, item);
        if (!complete) wrong_entry(at, key, "the item number is missing");
        if (item < 1 || item > item_count(key)) {
          wrong_entry(at, key, ("there is no " + item_name(key) + " " + std::to_string(item)).c_str());
        }
        // KlC takes n from the couple with the reaction's number.
        if (key == 15 && item > m_.mech.nredox) {
          wrong_entry(at, key, ("there is no couple " + std::to_string(item) + " for its n").c_str());
        }
        e.item = static_cast<int16_t>(item - 1);
      }
      complete = real(p, e.first) && real(p, e.last) && real(p, e.step);
      if (!complete) wrong_entry(at, key, "first, last and step are needed");
      const SeriesLength s = series_length(e, 0);
      if (s.fault != SeriesFault::None) wrong_entry(at, key, series_fault_text(s.fault));
      ++n;
    }
    return n;
  }

 private:
  // The file's message, then the line and what was expected on it.
  [[noreturn]] void wrong(long line, const std::string& expected) const {
    refuse_at_line(WRONG_FILE, path_, line, expected);
  }

  bool read(std::string& line) {
    if (!read_file_line(f_, line)) return false;
    lines_.take(line);
    return true;
  }

  // "Wrong Analysis line 14 (SR) [a.mec]: reason." for the line that starts at byte
  // offset at of the file.
  [[noreturn]] void wrong_entry(long at, int16_t key, const char* reason) const {
    const std::string message = "Wrong Analysis line " + std::to_string(line_number(at)) + " (" +
                                AnalysisKeywords[key] + ") [" + path_ + "]: " + reason + ".";
    fatal_error("%s", message.c_str());
  }

  // 1 + the line feeds before byte offset at.
  long line_number(long at) const {
    long line = 1;
    if (at < 0 || std::fseek(f_, 0, SEEK_SET) != 0) return 0;
    for (long i = 0; i < at; ++i) {
      const int c = std::fgetc(f_);
      if (c == EOF) break;
      line += c == '\n';
    }
    return line;
  }

  // The next line of a block (item k of n, 0-based); a block cut short by the end of
  // the file is refused.
  const char* next_line(const char* item, int k, int n) {
    if (!read(line_)) {
      wrong(lines_.next(), std::string("the line of ") + item + " " + std::to_string(k + 1) + " of " +
                               std::to_string(n) + " was expected; the file ends before it");
    }
    return line_.c_str();
  }

  // A count line: its leading integer, within lo and hi.
  int16_t count(int lo, int hi, const char* what) {
    if (!read(line_)) wrong(lines_.next(), std::string(what) + " was expected; the file ends before it");
    const char* p = line_.c_str();
    long n = 0;
    if (!scan_long(p, n) || n < lo || n > hi) wrong(lines_.current(), std::string(what) + " was expected");
    return static_cast<int16_t>(n);
  }

  // One integer field of a data line; false (field unchanged) when there is none.
  bool integer(const char*& p, int16_t& field) {
    long v = 0;
    if (!scan_long(p, v)) return false;
    if (v < INT16_MIN || v > INT16_MAX) {
      wrong(lines_.current(), "whole numbers from -32768 to 32767 were expected (species, electrons, E in mV)");
    }
    field = static_cast<int16_t>(v);
    return true;
  }

  static bool real(const char*& p, double& field) { return scan_double(p, field); }

  // Species numbers run from 1 (0 too where "no species" is allowed) to nspecies.
  bool is_species(int16_t s, int lowest) const { return s >= lowest && s <= m_.mech.nspecies; }

  // How many couples, reactions or species an analysis item may address.
  int item_count(int16_t key) const {
    switch (key) {
      case 10:
      case 11:
      case 14:
      case 15: return m_.mech.nchem;  // Kf Kb KtC KlC
      case 16:
      case 17: return m_.mech.nspecies;  // C D
      default: return m_.mech.nredox;    // E Ke a KtE KlE
    }
  }

  static std::string item_name(int16_t key) {
    switch (key) {
      case 10:
      case 11:
      case 14:
      case 15: return "reaction";
      case 16:
      case 17: return "species";
      default: return "couple";
    }
  }

  std::FILE* f_;
  Model& m_;
  const std::string& path_;
  std::string line_;
  LineCount lines_;
};

}  // namespace

int16_t get_mechanism(Model& m, const std::string& path) {
  std::FILE* f = open_for_reading(path);
  if (!f) fatal_error("Unable to read mechanism file [%s].", path.c_str());
  FileCloser closer{f};
  MechanismReader r(f, m, path);
  r.title();
  get_header(f, m, m.par.NP, path, WRONG_FILE);
  r.header_read(f);
  r.species();
  r.couples();
  r.reactions();
  // A companion of experimental data is read for its mechanism alone.
  return m.mode == FileKind::Mechanism ? r.analysis() : 0;
}

namespace {

// The whole file, title to reaction block.
void write_mechanism(std::FILE* f, const Model& m) {
  const Mechanism& mech = m.mech;
  std::fprintf(f, "%s\r\n", TITLE);
  put_header(f, m.par);
  std::fprintf(f, "%d   /* No. of species. Follow Conc. and Diff. coeff. */\r\n", mech.nspecies);
  for (int i = 0; i < mech.nspecies && i < MAX_SPECIES; ++i) {
    std::fprintf(f, "%G %G\r\n", m.conc[i], mech.D[i]);
  }
  std::fprintf(f, "%d   /* No. of redox. Follow [Ox] [Red] [e-] [E] [Ke] [\xE0] */\r\n", mech.nredox);
  for (int i = 0; i < mech.nredox && i < MAX_REDOX; ++i) {
    const RedoxCouple& c = mech.redox[i];
    std::fprintf(f, "%d %d %d %d %G %G\r\n", c.Ox, c.Red, c.n, c.E, c.Ke, c.alpha);
  }
  std::fprintf(f, "%d   /* No. of reactions. Follow [a] + [b] <\xC4\xC4> [c] + [d] [Kf] [Kb] */\r\n", mech.nchem);
  for (int i = 0; i < mech.nchem && i < MAX_CHEM; ++i) {
    const ChemicalReaction& r = mech.chem[i];
    std::fprintf(f, "%d %d %d %d %G %G\r\n", r.a, r.b, r.c, r.d, r.Kf, r.Kb);
  }
}

}  // namespace

void put_mechanism(const Model& m, const std::string& path) {
  AtomicFile out;
  if (!out.open(path)) fatal_error("Unable to write [%s].", path.c_str());
  write_mechanism(out.file(), m);
  if (!out.commit()) fatal_error("Unable to write [%s].", path.c_str());
}

std::string mechanism_text(const Model& m) {
  char* bytes = nullptr;
  size_t size = 0;
  std::FILE* f = ::open_memstream(&bytes, &size);
  if (!f) throw std::bad_alloc();
  write_mechanism(f, m);
  const bool ok = std::fclose(f) == 0;
  std::string text = ok && bytes ? std::string(bytes, size) : std::string();
  std::free(bytes);
  if (!ok) throw std::bad_alloc();
  return text;
}

}  // namespace zan
