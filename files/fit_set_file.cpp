/*
 * Builds a set of curves to be fitted together from a text file, and saves and restores the state
 * of such a fit. get_fit_set gives each listed curve its own copy of the base model, reads the
 * curve file into it and applies the rest of the line on top. put_set_fit writes the block of a
 * single fit followed by one record per curve. get_set_fit reads that back into a set that already
 * holds the curves, in the same order and with the same point counts, and stores only after its
 * checks have passed.
 */
#include "files/fit_set_file.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "base/fatal_error.h"
#include "base/number_scan.h"
#include "files/atomic_file.h"
#include "files/curve_file.h"
#include "files/file_access.h"
#include "files/fit_file.h"
#include "files/m270_file.h"
#include "files/text_lines.h"
#include "model/keywords.h"
#include "model/measured_points.h"

namespace zan {

namespace {

const char kSetTitle[] = "/* Best-fitting-set */\r\n";
// Point count and range count (2 bytes each), then ten lower and ten upper bounds of 2 bytes: 2 +
// 2 + 20 + 20. Writer and reader both follow this order, with the lower bounds at 4 and the upper
// ones at 24.
constexpr size_t kCurveRecordBytes = 44;

std::string trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// The folder part of a path, with its slash, or "".
std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// p moves past the word only on a match, so a caller can try one word after another. Only the text
// is lowered: word has to be given in lower case. A longer word does not match: "concx" is not
// "conc".
bool starts_with_word(const char*& p, const char* word) {
  const size_t n = std::strlen(word);
  for (size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(p[i])) != word[i]) return false;
  }
  if (p[n] != '\0' && !std::isspace(static_cast<unsigned char>(p[n]))) return false;
  p += n;
  return true;
}

bool only_blanks(const char* p) {
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  return *p == '\0';
}

// One part of a curve line; false when it is refused.
bool apply_part(Model& m, const std::string& part, bool& ranges_given) {
  const char* p = part.c_str();
  if (starts_with_word(p, "conc")) {
    long n = 0;
    double v = 0;
    if (!scan_long(p, n) || !scan_double(p, v) || !only_blanks(p)) return false;
    // Species count from 1 in the file and from 0 in conc: "conc 2 0.5" sets conc[1]. Written as
    // !(v >= 0), the test turns away NaN as well; the upper limit turns away infinity.
    if (n < 1 || n > m.mech.nspecies || !(v >= 0) || v > 1e300) return false;
    m.conc[n - 1] = v;
    return true;
  }
  if (starts_with_word(p, "range")) {
    long lo = 0, hi = 0;
    if (!scan_long(p, lo) || !scan_long(p, hi) || !only_blanks(p)) return false;
    if (lo < 0 || hi < lo || hi > m.curves.nexp) return false;
    // The first range given on the line drops the whole-curve range set by get_fit_set; later ones
    // add to it: "range 10 50" and "range 80 120" leave two.
    if (!ranges_given) m.ranges.nranges = 0;
    ranges_given = true;
    if (m.ranges.nranges >= MAX_RANGES) return false;
    m.ranges.lo[m.ranges.nranges] = static_cast<int16_t>(lo);
    m.ranges.hi[m.ranges.nranges] = static_cast<int16_t>(hi);
    ++m.ranges.nranges;
    return true;
  }
  const int16_t keyword = match_keyword(p, ParameterKeywords);
  switch (keyword) {
    // Words that run, switch the technique or describe the file are not experiment
    // values: the curve's file sets the technique.
    case -1:
    case KW_RUN:
    case KW_NP:
    case KW_CV:
    case KW_SWV:
    case KW_CA:
    case KW_SDC:
    case KW_CLL:
    case KW_DE1:
    case KW_DAT:
    case KW_EXT:
    case KW_DR:
    case KW_TR:
    case KW_END:
    case KW_CO: return false;
    default: return set_parameter(m, p, keyword) == kAccepted;
  }
}

// Reads the curve file into m with the reader its extension names.
bool read_curve(Model& m, const std::string& file) {
  switch (kind_of(file)) {
    case FileKind::Mechanism:
    case FileKind::Fit: return false;
    case FileKind::Sim: get_sim(m, file); break;
    // An ASCII file brings the curve alone, so the settings stay those of the base model; a
    // simulation file replaces them.
    case FileKind::Ascii: get_ascii(m, file); break;
    default: get_m270(m, file); break;
  }
  return true;
}

template <typename T>
void put_le(std::vector<unsigned char>& b, T v) {
  // Made unsigned first, so that the shift works on the plain bit pattern of negative numbers too:
  // -2 becomes FE FF.
  const auto u = static_cast<uint16_t>(v);
  b.push_back(static_cast<unsigned char>(u & 0xFF));
  b.push_back(static_cast<unsigned char>(u >> 8));
}

int16_t get_le16(const unsigned char* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

}  // namespace

void get_fit_set(const Model& base, const std::string& path, FitSet& set) {
  std::FILE* f = open_for_reading(path);
  if (!f) fatal_error("Unable to read fit-set file [%s].", path.c_str());
  const std::string text = rest_of(f);
  std::fclose(f);

  std::vector<SetCurve> curves;
  size_t at = 0;
  int line_number = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = trimmed(text.substr(at, end - at));
    at = end + 1;
    // Counted ahead of the skip, so blank and # lines keep the reported number true to the file.
    ++line_number;
    if (line.empty() || line[0] == '#') continue;
    const std::string where = path + " line " + std::to_string(line_number);
    // The file's message with its line, then what was expected there.
    auto wrong = [&where](const std::string& expected) {
      const std::string message = "Wrong fit-set file [" + where + "]. " + expected + ".";
      // The checks below rely on this call not returning: they go straight on to use what they
      // have tested.
      fatal_error("%s", message.c_str());
    };

    std::vector<std::string> parts;
    for (size_t from = 0;;) {
      const size_t semi = line.find(';', from);
      parts.push_back(trimmed(line.substr(from, semi == std::string::npos ? std::string::npos : semi - from)));
      if (semi == std::string::npos) break;
      from = semi + 1;
    }
    if (parts[0].empty()) wrong("A curve file was expected first on the line");
    if (curves.size() >= static_cast<size_t>(MAX_SET_CURVES)) wrong("At most 10 curves were expected");

    SetCurve c;
    c.file = parts[0];
    // A copy for each line keeps the values given for one curve out of the others.
    c.model = std::make_unique<Model>(base);
    Model& m = *c.model;
    m.curves.eexp_known = 0;
    if (!read_curve(m, folder_of(path) + c.file)) {
      wrong("A curve file that can be read (.sim, .prn or M270) was expected, not \"" + c.file + "\"");
    }
    // The whole curve from its first measurement, unless the line gives ranges.
    m.ranges.nranges = 1;
    // min keeps the lower bound inside a curve that ends before its first measured point: 8 points
    // with a first one of 10 would give 8.
    m.ranges.lo[0] = static_cast<int16_t>(std::min<int>(first_measured_point(m.par), m.curves.nexp));
    m.ranges.hi[0] = m.curves.nexp;
    m.scale = LinearScale{};
    m.scale.scaled = 1;
    bool ranges_given = false;
    // The parts wait until the file is read: range is checked against its point count, and
    // settings the file brings would overwrite them.
    for (size_t k = 1; k < parts.size(); ++k) {
      if (!apply_part(m, parts[k], ranges_given)) {
        wrong(
            "A parameter line, conc N VALUE (a species, 0 mM or more) or range LO HI (within the curve, LO "
            "below HI) was expected, not \"" +
            parts[k] + "\"");
      }
    }
    // Comes after the parts, so that alignment and point count see the values the line has
    // changed.
    if (m.par.technique != Technique::CA) align_potentials(m.par);
    m.par.NP = count_points_rounding_times(m.par);
    curves.push_back(std::move(c));
  }
  if (curves.empty()) {
    const std::string message =
        "Wrong fit-set file [" + path + "]. A line naming a curve file was expected; it holds none.";
    fatal_error("%s", message.c_str());
  }
  // set is touched only from here on, so a refused file leaves the earlier set as it was.
  set.curves = std::move(curves);
  set.shown = 0;
  set.history.clear();
}

void put_set_fit(const Model& m, const FitSet& set, const std::string& path) {
  // The block of a single fit carries the first curve's points and ranges.
  auto first_view = std::make_unique<Model>(m);
  if (!set.curves.empty()) {
    const Model& c = *set.curves[0].model;
    first_view->curves = c.curves;
    first_view->ranges = c.ranges;
  }
  // The parameter list, simplex and scaling flag come from m; only points and ranges were swapped
  // in the copy.
  std::vector<unsigned char> b = encode_fit_state(*first_view);
  put_le(b, static_cast<int16_t>(set.curves.size()));
  for (const SetCurve& sc : set.curves) {
    const Model& c = *sc.model;
    put_le(b, c.curves.nexp);
    put_le(b, c.ranges.nranges);
    // All ten slots go out even when fewer are in use, so that each record keeps its 44 bytes.
    for (int i = 0; i < MAX_RANGES; ++i) put_le(b, c.ranges.lo[i]);
    for (int i = 0; i < MAX_RANGES; ++i) put_le(b, c.ranges.hi[i]);
  }
  AtomicFile out;
  bool ok = out.open(path);
  if (ok) {
    ok = std::fwrite(kSetTitle, 1, sizeof kSetTitle - 1, out.file()) == sizeof kSetTitle - 1 &&
         std::fwrite(b.data(), 1, b.size(), out.file()) == b.size();
    ok = out.commit() && ok;
  }
  if (!ok) fatal_error("Unable to write fitfile [%s].", path.c_str());
}

void get_set_fit(Model& m, FitSet& set, const std::string& path) {
  std::FILE* f = open_for_reading(path);
  if (!f) fatal_error("Unable to read fit-file [%s].", path.c_str());
  const std::string data = rest_of(f);
  std::fclose(f);
  // Bytes are counted from the file's start, from 0, as the single fit's reader does.
  const std::string wrong = "Wrong source fit-file [" + path + "].";
  auto refuse_at = [&wrong](size_t byte, const std::string& expected) {
    const std::string message = wrong + " Byte " + std::to_string(byte) + ": " + expected + ".";
    fatal_error("%s", message.c_str());
  };
  const size_t title = sizeof kSetTitle - 1;
  if (data.compare(0, title, kSetTitle) != 0) {
    refuse_at_line("Wrong source fit-file [%s].", path, 1, "the title /* Best-fitting-set */ was expected");
  }
  const size_t curves = set.curves.size();
  const std::string of_set = std::to_string(curves) + (curves == 1 ? " curve" : " curves");
  // For two curves: 24 + 19780 + 2 + 2 x 44 = 19894 bytes. With the size matched exactly, the
  // pointer reads below stay inside data.
  const size_t whole = title + kFitStateBytes + 2 + curves * kCurveRecordBytes;
  if (data.size() < whole) {
    refuse_at(data.size(), "the file ends; a set of " + of_set + " takes " + std::to_string(whole) + " bytes");
  }
  if (data.size() > whole) refuse_at(whole, "the end of the file after " + of_set + " was expected");
  const auto* start = reinterpret_cast<const unsigned char*>(data.data());
  const auto* p = start + title;
  const std::vector<unsigned char> block(p, p + kFitStateBytes);
  p += kFitStateBytes;
  auto at = [start](const unsigned char* q) { return static_cast<size_t>(q - start); };
  if (get_le16(p) != static_cast<int16_t>(curves)) {
    refuse_at(at(p), "the number of curves of this set, " + std::to_string(curves) + ", was expected");
  }
  p += 2;
  // Every record is checked against its curve before anything is stored.
  std::vector<FitRange> ranges(curves);
  for (size_t k = 0; k < curves; ++k) {
    const unsigned char* r = p + k * kCurveRecordBytes;
    const int nexp = set.curves[k].model->curves.nexp;
    const std::string curve = "curve " + std::to_string(k + 1);
    // Catches a curve whose length has changed since the fit was saved, as the saved ranges might
    // no longer fit it.
    if (get_le16(r) != nexp) {
      refuse_at(at(r), "the point count of " + curve + ", " + std::to_string(nexp) + ", was expected");
    }
    FitRange& fr = ranges[k];
    fr.nranges = get_le16(r + 2);
    if (fr.nranges < 0 || fr.nranges > MAX_RANGES) {
      refuse_at(at(r + 2), "a number of ranges of " + curve + " from 0 to 10 was expected");
    }
    const std::string point = "a point of " + curve + " from 0 to " + std::to_string(nexp) + " was expected";
    for (int i = 0; i < MAX_RANGES; ++i) {
      fr.lo[i] = get_le16(r + 4 + 2 * i);
      fr.hi[i] = get_le16(r + 24 + 2 * i);
      if (i >= fr.nranges) continue;
      if (fr.lo[i] < 0 || fr.lo[i] > nexp) refuse_at(at(r + 4 + 2 * i), point);
      if (fr.hi[i] < 0 || fr.hi[i] > nexp) refuse_at(at(r + 24 + 2 * i), point);
    }
  }
  // The single-fit block: the fit state; its curve fields belong to the first curve
  // and are not taken (the curves come from their own files).
  auto state = std::make_unique<Model>(m);
  FitStateFault fault;
  // Decoding goes into a copy, so m keeps its own curves and ranges, and a refusal here still
  // finds both m and the set unchanged.
  if (!decode_fit_state(block, *state, &fault)) refuse_at(title + fault.offset, fault.expected);
  m.opt = state->opt;
  m.simplex = state->simplex;
  m.scale.scaled = state->scale.scaled;
  // The records line up with the curves by position, so the set must list them in the order they
  // were saved in.
  for (size_t k = 0; k < curves; ++k) set.curves[k].model->ranges = ranges[k];
}

}  // namespace zan
