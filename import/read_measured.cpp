/*
 * Turns the bytes of an instrument export into a MeasuredCurve, choosing the reader from the
 * content alone. read_measured loads the file under a size limit and hands it to parse_measured,
 * which decodes it, splits it into lines, asks detect_format for the format and calls that
 * format's reader. The split lines are views into the decoded text, so the text has to outlive
 * them. Cycle numbers are made consecutive once the reader has returned. The remaining functions
 * are helpers for picking a measurement, cutting rows and finding a potential range.
 */
#include "import/read_measured.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>

#include "files/file_access.h"
#include "import/column_table.h"
#include "import/import_error.h"
#include "import/readers.h"
#include "import/text_lines.h"

namespace zan {

const char* format_name(DataFormat f) {
  switch (f) {
    case DataFormat::M270: return "M270";
    case DataFormat::Gamry: return "Gamry";
    case DataFormat::ECLab: return "EC-Lab";
    case DataFormat::Nova: return "NOVA";
    case DataFormat::CHI: return "CH Instruments";
    case DataFormat::PalmSens: return "PalmSens";
    case DataFormat::CSV: return "CSV";
    case DataFormat::Unknown: break;
  }
  return "unknown";
}

namespace {

// Lines searched for the marks of a CH Instruments export.
constexpr size_t kChiSearch = 40;

// Blank lines count towards the limit, since the search starts at the first line of the file and
// not at the first one with text.
bool is_chi(const Lines& lines) {
  for (size_t k = 0; k < lines.size() && k < kChiSearch; ++k) {
    const std::string_view l = trim(lines[k]);
    if (starts_with_nocase(l, "Instrument Model") || starts_with_nocase(l, "Init E (V)")) return true;
  }
  return false;
}

// Asked only about a line that find_column_header has accepted, so the answer merely separates
// NOVA from plain CSV. The match is case-sensitive and may lie anywhere in the line.
bool is_nova_header(std::string_view header) {
  return header.find("WE(1).") != std::string_view::npos ||
         header.find("Potential applied") != std::string_view::npos;
}

// Cycles numbered 1, 2, ... without gaps (a table with no rows leaves none).
void renumber_cycles(MeasuredCurve& c) {
  int last_file = 0, next = 0;
  for (int& k : c.cycle) {
    // A new number starts at each change of value, not at each distinct value: 3, 3, 5, 5 becomes
    // 1, 1, 2, 2, while 1, 2, 1 becomes 1, 2, 3.
    if (k != last_file) {
      last_file = k;
      ++next;
    }
    k = next;
  }
}

}  // namespace

// The order of the tests decides: the signatures of the first non-blank line come first, the
// column names last. A CH Instruments export that also has a recognised column header would be
// reported as CSV if is_chi ran after that search.
DataFormat detect_format(const Lines& lines, std::string_view text) {
  size_t first = 0;
  while (first < lines.size() && trim(lines[first]).empty()) ++first;
  if (first == lines.size()) return DataFormat::Unknown;
  const std::string_view head = trim(lines[first]);
  if (head.rfind("PN  Model", 0) == 0 || lines[first].rfind("PN  Model", 0) == 0) return DataFormat::M270;
  if (head == "EXPLAIN") return DataFormat::Gamry;
  if (head.rfind("EC-Lab ASCII FILE", 0) == 0 || head.rfind("BT-Lab ASCII FILE", 0) == 0) return DataFormat::ECLab;
  // A session's JSON object, also behind a stray second byte-order mark.
  std::string_view json = head;
  while (json.rfind("\xEF\xBB\xBF", 0) == 0) json.remove_prefix(3);
  // An opening brace alone is not enough; the quoted key must also occur somewhere in the text, or
  // the tests go on.
  if (!json.empty() && json.front() == '{' && text.find("\"measurements\"") != std::string_view::npos)
    return DataFormat::PalmSens;
  if (is_chi(lines)) return DataFormat::CHI;
  const size_t header = find_column_header(lines, nullptr);
  if (header < lines.size()) return is_nova_header(lines[header]) ? DataFormat::Nova : DataFormat::CSV;
  // A row of column names that names a potential or a current but lacks the other is
  // a CSV export all the same: its reader says which column is missing.
  for (size_t k = first; k < lines.size() && k < first + 40; ++k) {
    const char sep = guess_separator(lines[k]);
    const std::vector<std::string_view> names = split_fields(lines[k], sep);
    if (names.size() < 2) continue;
    const TableLayout L = layout_from_header(names, {}, sep, false);
    if (L.E >= 0 || L.I >= 0) return DataFormat::CSV;
  }
  return DataFormat::Unknown;
}

DataFormat detect_data_format(std::string_view bytes) {
  const std::string text = decode_text(bytes);
  return detect_format(split_lines(text), text);
}

// Returns a 1-based number. With a count of 3, asked 0 gives 3, asked 2 gives 2 and asked 4 is
// refused. The negative test stands before the cast, which would turn -1 into a huge size_t.
int choose_measurement(size_t count, int asked, const std::string& name) {
  if (asked == 0) return static_cast<int>(count);
  if (asked < 0 || static_cast<size_t>(asked) > count)
    import_error("Measurement %d does not exist in data file [%s]: it holds %zu measurement%s (--measurement %s).",
                 asked, name.c_str(), count, count == 1 ? "" : "s",
                 count == 1 ? "1" : ("1 to " + std::to_string(count)).c_str());
  return asked;
}

// Needs begin <= end. A column shorter than end is left as it is.
void keep_rows(MeasuredCurve& c, size_t begin, size_t end) {
  auto cut = [&](auto& v) {
    if (v.size() < end) return;  // a column the file does not have
    // The tail goes first, because erasing the front would shift the rows that end refers to.
    // Keeping [10, 30) of 100 rows leaves 30 after this line and 20 after the next.
    v.erase(v.begin() + static_cast<long>(end), v.end());
    v.erase(v.begin(), v.begin() + static_cast<long>(begin));
  };
  cut(c.E);
  cut(c.I);
  cut(c.t);
  cut(c.cycle);
  cut(c.Efwd);
  cut(c.Erev);
  cut(c.Ifwd);
  cut(c.Irev);
}

void potential_range(const std::vector<double>& E, size_t begin, size_t end, MeasurementSummary& s) {
  for (size_t i = begin; i < end && i < E.size(); ++i) {
    // The negated comparison is also true when the bound is still NaN, so the first potential sets
    // it. A NaN potential gets in here too, but fmin then returns the bound already held. The
    // range widens what s holds and does not reset it.
    if (!(E[i] >= s.E_lo)) s.E_lo = std::isnan(s.E_lo) ? E[i] : std::fmin(s.E_lo, E[i]);
    if (!(E[i] <= s.E_hi)) s.E_hi = std::isnan(s.E_hi) ? E[i] : std::fmax(s.E_hi, E[i]);
  }
}

MeasuredCurve parse_measured(std::string_view bytes, const std::string& name, int measurement) {
  if (bytes.empty()) import_error("Empty data file [%s].", name.c_str());
  const std::string text = decode_text(bytes);
  const Lines lines = split_lines(text);
  MeasuredCurve c;
  const DataFormat format = detect_format(lines, text);
  // The M270 and Unknown cases need no break, as import_error does not return.
  switch (format) {
    case DataFormat::Gamry: c = read_gamry(lines, name, measurement); break;
    case DataFormat::ECLab: c = read_eclab(lines, name); break;
    case DataFormat::CHI: c = read_chi(lines, name); break;
    // The session reader gets the whole text, because its JSON is parsed as one object and faults
    // are reported by character position.
    case DataFormat::PalmSens: c = read_pssession(text, name, measurement); break;
    case DataFormat::Nova:
    case DataFormat::CSV: c = read_csv(lines, name, format, measurement); break;
    case DataFormat::M270:
      import_error("Unknown data format [%s]: an M270 file, not an instrument export.", name.c_str());
    case DataFormat::Unknown: {
      size_t first = 0;
      while (first < lines.size() && trim(lines[first]).empty()) ++first;
      if (first == lines.size()) import_error("Empty data file [%s].", name.c_str());
      import_error(
          "Unknown data format [%s]: neither an M270 file nor a Gamry, EC-Lab, NOVA, CH Instruments, "
          "PalmSens or CSV export (no column names of a potential and a current).",
          name.c_str());
    }
  }
  // A file of one measurement has no other to take.
  if (c.measurements.empty() && measurement > 1) choose_measurement(1, measurement, name);
  renumber_cycles(c);
  return c;
}

namespace {

[[noreturn]] void too_large(const std::string& path) {
  import_error("Data file too large [%s]: above %zu MiB, more than any measurement export holds.", path.c_str(),
               kMaxDataFileBytes >> 20);
}

}  // namespace

// On false, bytes may hold part of the file, so the caller must not use it.
bool read_whole_file(const std::string& path, std::string& bytes) {
  std::FILE* f = open_for_reading(path);
  if (!f) return false;
  FileCloser closer{f};
  // The size the file says it has is refused at once: reading a sparse file of
  // gigabytes before the readers refuse it took seconds and more memory than it holds.
  struct stat st;
  // If fstat fails, reading goes on and the check inside the loop still enforces the limit.
  if (::fstat(fileno(f), &st) == 0 && st.st_size > static_cast<off_t>(kMaxDataFileBytes)) too_large(path);
  bytes.clear();
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    // A file that grows while it is read is held to the same limit.
    if (bytes.size() + n > kMaxDataFileBytes) too_large(path);
    bytes.append(buf, n);
  }
  // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
  return !std::ferror(f);
}

MeasuredCurve read_measured(const std::string& path, int measurement) {
  std::string bytes;
  if (!read_whole_file(path, bytes)) import_error("Unable to read data file [%s].", path.c_str());
  return parse_measured(bytes, path, measurement);
}

}  // namespace zan
