// Gamry Framework data files (".DTA"). The file opens with "EXPLAIN" and a header of
// tab-separated lines "KEY TYPE VALUE [more] description"; a NOTES entry is followed
// by as many lines of notes as its value says. Each curve is a table: a line
// "CURVE[n] TABLE [rows]", a row of column names and a row of units (both beginning
// with a tab), then one tab-led row per sample. A CV file holds one table per cycle.
// Potentials are in volts, SCANRATE in mV/s, STEPSIZE and PULSESIZE in mV.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "import/column_table.h"
#include "import/import_error.h"
#include "import/readers.h"
#include "import/text_lines.h"

namespace zan {

namespace {

// Header values by key; the potentials in V, the rest converted to V, V/s, s.
void take_header(std::string_view key, std::string_view value, MeasuredCurve& c) {
  const double v = header_number(value);
  HeaderValues& h = c.header;
  if (key == "VINIT")
    h.IP = v;
  else if (key == "VLIMIT1")
    h.V1 = v;
  else if (key == "VLIMIT2")
    h.V2 = v;
  else if (key == "VFINAL")
    h.FP = v;
  else if (key == "SCANRATE")
    h.SR = v / 1000;
  else if (key == "STEPSIZE")
    h.step = v / 1000;
  else if (key == "AREA")
    h.AR = v;
  else if (key == "FREQUENCY")
    h.FR = v;
  else if (key == "PULSESIZE")
    h.PH = v / 1000;
  else if (key == "VPRESTEP")
    h.IP = v;
  else if (key == "VSTEP1")
    h.E1 = v;
  else if (key == "TSTEP1")
    h.T1 = v;
  else if (key == "VSTEP2")
    h.E2 = v;
  else if (key == "TSTEP2")
    h.T2 = v;
  else if (key == "SAMPLETIME")
    h.sample = v;
}

TechniqueHint hint_of_tag(std::string_view tag) {
  if (tag == "CV" || tag == "LSV") return TechniqueHint::Sweep;
  if (tag == "CHRONOA") return TechniqueHint::Step;
  if (tag == "SQUARE_WAVE" || tag == "SWV") return TechniqueHint::SquareWave;
  return TechniqueHint::Other;
}

bool is_table_line(std::string_view line) {
  const std::vector<std::string_view> f = split_fields(line, '\t');
  return f.size() >= 2 && f[0].rfind("CURVE", 0) == 0 && trim(f[1]) == "TABLE";
}

}  // namespace

// Tables that follow the one before after a gap in time (the instrument rested, or
// another run was appended) are measurements of their own; the rows of the one asked
// for (0: the last) are kept, and every measurement is summed up.
void split_measurements(MeasuredCurve& c, int asked, const std::string& name) {
  if (c.t.size() != c.rows() || c.rows() < 2) return;
  std::vector<double> steps;
  for (size_t i = 1; i < c.rows(); ++i)
    if (c.t[i] > c.t[i - 1]) steps.push_back(c.t[i] - c.t[i - 1]);
  if (steps.empty()) return;
  std::nth_element(steps.begin(), steps.begin() + static_cast<long>(steps.size() / 2), steps.end());
  const double period = steps[steps.size() / 2];
  std::vector<size_t> starts = {0};  // first row of each measurement
  std::vector<int> first_table = {c.cycle[0]};
  for (size_t i = 1; i < c.rows(); ++i)
    if (c.cycle[i] != c.cycle[i - 1] && c.t[i] - c.t[i - 1] > kGapPeriods * period) {
      starts.push_back(i);
      first_table.push_back(c.cycle[i]);
    }
  if (starts.size() == 1 && asked == 0) return;
  starts.push_back(c.rows());
  std::vector<MeasurementSummary> list;
  for (size_t m = 0; m + 1 < starts.size(); ++m) {
    MeasurementSummary s;
    const int last_table = c.cycle[starts[m + 1] - 1];
    s.title = first_table[m] == last_table
                  ? "CURVE" + std::to_string(first_table[m])
                  : "CURVE" + std::to_string(first_table[m]) + "-" + std::to_string(last_table);
    s.rows = starts[m + 1] - starts[m];
    potential_range(c.E, starts[m], starts[m + 1], s);
    list.push_back(s);
  }
  const int m = choose_measurement(list.size(), asked, name);
  if (list.size() == 1) return;
  keep_rows(c, starts[static_cast<size_t>(m - 1)], starts[static_cast<size_t>(m)]);
  c.measurements = std::move(list);
  c.measurement = m;
  c.measurement_why = asked != 0 ? "as asked" : "the last in the file";
}

MeasuredCurve read_gamry(const Lines& lines, const std::string& name, int measurement) {
  MeasuredCurve c;
  c.format = DataFormat::Gamry;
  size_t k = 1;
  int tables = 0;
  while (k < lines.size()) {
    const std::string_view line = lines[k];
    if (is_table_line(line)) {
      // Column names and units, then the rows up to the next line that does not
      // begin with a tab.
      if (k + 1 >= lines.size()) import_error("No data rows in data file [%s].", name.c_str());
      const std::vector<std::string_view> names = split_fields(lines[k + 1], '\t');
      const std::vector<std::string_view> units =
          k + 2 < lines.size() ? split_fields(lines[k + 2], '\t') : std::vector<std::string_view>{};
      size_t end = k + 3;
      while (end < lines.size() && !lines[end].empty() && lines[end][0] == '\t') ++end;
      const TableLayout L = layout_from_header(names, units, '\t', guess_decimal_comma(lines, k + 3, '\t'));
      require_columns(L, name);
      const size_t before = c.rows();
      ++tables;
      read_table_rows(lines, k + 3, end, L, name, 0, c);
      for (size_t r = before; r < c.rows(); ++r) c.cycle[r] = tables;
      c.cycle_marked = true;
      k = end;
      continue;
    }
    const std::vector<std::string_view> f = split_fields(line, '\t');
    const std::string_view key = trim(f[0]);
    if (key == "TAG" && f.size() >= 2) {
      c.technique_text = std::string(trim(f[1]));
      c.hint = hint_of_tag(c.technique_text);
    } else if (f.size() >= 3 && trim(f[1]) == "NOTES") {
      // The notes' line count; their lines are skipped whatever they hold.
      const long n = std::strtol(std::string(trim(f[2])).c_str(), nullptr, 10);
      if (n > 0) k += static_cast<size_t>(std::min<long>(n, static_cast<long>(lines.size())));
    } else if (f.size() >= 3) {
      take_header(key, f[2], c);
    }
    ++k;
  }
  if (tables == 0) import_error("No data rows in data file [%s].", name.c_str());
  if (c.rows() == 0) import_error("No data rows in data file [%s].", name.c_str());
  if (c.t.size() != c.rows()) c.t.clear();  // a table without times: none is trusted
  split_measurements(c, measurement, name);
  return c;
}

}  // namespace zan
