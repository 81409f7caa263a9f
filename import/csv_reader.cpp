// Plain CSV/TSV exports and Metrohm NOVA text exports: one row of column names, then
// one row per sample. The separator is ';', tab or ',' (the first of them the header
// row holds), decimals a point or, when the separator is not a comma, a comma. Lines
// before the column names that name no potential and current (a title, a comment)
// are passed over. NOVA names its columns "Potential applied (V)", "WE(1).Current (A)",
// "WE(1).Potential (V)", "Time (s)", "Scan"; other exports "E/V", "Current (uA)", ...
// The row of column names repeated further down starts another measurement.
#include <string>
#include <vector>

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

MeasuredCurve read_csv(const Lines& lines, const std::string& name, DataFormat format, int measurement) {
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
  // The row of column names again starts another measurement (NOVA writes one block
  // of rows per procedure it exports).
  std::vector<size_t> starts = {header};
  for (size_t k = header + 1; k < lines.size(); ++k)
    if (trim(lines[k]) == trim(lines[header])) starts.push_back(k);
  starts.push_back(lines.size());
  const int m = choose_measurement(starts.size() - 1, measurement, name);
  std::vector<MeasurementSummary> list;
  for (size_t b = 0; b + 1 < starts.size(); ++b) {
    MeasuredCurve block;
    block.format = format;
    read_table_rows(lines, starts[b] + 1, starts[b + 1], L, name, 0, block);
    MeasurementSummary summary;
    summary.title = "lines " + std::to_string(starts[b] + 1) + "-" + std::to_string(starts[b + 1]);
    summary.rows = block.rows();
    potential_range(block.E, 0, block.rows(), summary);
    list.push_back(summary);
    if (b + 1 == static_cast<size_t>(m)) c = std::move(block);
  }
  if (c.rows() == 0) import_error("No data rows in data file [%s].", name.c_str());
  if (list.size() > 1) {
    c.measurements = std::move(list);
    c.measurement = m;
    c.measurement_why = measurement != 0 ? "as asked" : "the last in the file";
  }
  return c;
}

}  // namespace zan
