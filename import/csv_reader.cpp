// Plain CSV/TSV exports and Metrohm NOVA text exports: one row of column names, then
// one row per sample. The separator is ';', tab or ',' (the first of them the header
// row holds), decimals a point or, when the separator is not a comma, a comma. Lines
// before the column names that name no potential and current (a title, a comment)
// are passed over. NOVA names its columns "Potential applied (V)", "WE(1).Current (A)",
// "WE(1).Potential (V)", "Time (s)", "Scan"; other exports "E/V", "Current (uA)", ...
#include <string>

#include "import/column_table.h"
#include "import/import_error.h"
#include "import/readers.h"
#include "import/text_lines.h"

namespace zan {

namespace {

// Lines searched for the column names.
constexpr size_t kHeaderSearch = 40;

}  // namespace

size_t find_column_header(const Lines& lines, TableLayout* layout) {
  for (size_t k = 0; k < lines.size() && k < kHeaderSearch; ++k) {
    if (trim(lines[k]).empty()) continue;
    const char sep = guess_separator(lines[k]);
    const TableLayout L = layout_from_header(split_fields(lines[k], sep), {}, sep, false);
    const bool sweep = L.E >= 0 && L.I >= 0;
    const bool swv = L.Ifwd >= 0 && L.Irev >= 0;
    if (sweep || swv) {
      if (layout) *layout = L;
      return k;
    }
  }
  return lines.size();
}

MeasuredCurve read_csv(const Lines& lines, const std::string& name, DataFormat format) {
  MeasuredCurve c;
  c.format = format;
  TableLayout L;
  const size_t header = find_column_header(lines, &L);
  if (header == lines.size()) {
    // Say which column is missing from the first line that names any.
    for (size_t k = 0; k < lines.size() && k < kHeaderSearch; ++k) {
      if (trim(lines[k]).empty()) continue;
      const char sep = guess_separator(lines[k]);
      require_columns(layout_from_header(split_fields(lines[k], sep), {}, sep, false), name);
    }
    missing_column("potential", name);
  }
  L.decimal_comma = guess_decimal_comma(lines, header + 1, L.sep);
  read_table_rows(lines, header + 1, lines.size(), L, name, 0, c);
  if (c.rows() == 0) import_error("No data rows in data file [%s].", name.c_str());
  return c;
}

}  // namespace zan
