// CH Instruments text exports. A date line, the technique's name, then lines such as
// "Instrument Model:  CHI660E" and "Key = value" settings ("Init E (V) = 0.5",
// "High E (V)", "Low E (V)", "Final E (V)", "Init P/N = P", "Scan Rate (V/s)",
// "Segment", "Sample Interval (V)"), then a table with a row of column names,
// comma-separated: "Potential/V, Current/A" for a sweep, "Time/sec, Current/A" for a
// chronoamperogram (whose potential the settings give). The segments of a sweep are
// not marked in the rows; the importer finds them where the scan turns.
#include <string>

#include "import/column_table.h"
#include "import/import_error.h"
#include "import/readers.h"
#include "import/text_lines.h"

namespace zan {

namespace {

TechniqueHint hint_of_technique(const std::string& t) {
  const std::string s = lower(t);
  if (s == "cyclic voltammetry" || s == "linear sweep voltammetry") return TechniqueHint::Sweep;
  if (s == "chronoamperometry") return TechniqueHint::Step;
  return TechniqueHint::Other;
}

}  // namespace

MeasuredCurve read_chi(const Lines& lines, const std::string& name) {
  MeasuredCurve c;
  c.format = DataFormat::CHI;
  // The technique is the first line after the date that is neither a setting nor blank.
  size_t k = 1;
  while (k < lines.size() && trim(lines[k]).empty()) ++k;
  if (k < lines.size() && lines[k].find(':') == std::string_view::npos &&
      lines[k].find('=') == std::string_view::npos) {
    c.technique_text = std::string(trim(lines[k]));
    c.hint = hint_of_technique(c.technique_text);
  }
  double high = NAN, low = NAN;
  bool negative_first = false;
  size_t header = lines.size();
  for (size_t j = 0; j < lines.size(); ++j) {
    const std::string_view l = trim(lines[j]);
    const size_t eq = l.find('=');
    if (eq != std::string_view::npos) {
      const std::string key(trim(l.substr(0, eq)));
      const std::string_view value = trim(l.substr(eq + 1));
      const double v = header_number(value);
      HeaderValues& h = c.header;
      if (key == "Init E (V)")
        h.IP = v;
      else if (key == "High E (V)")
        high = v;
      else if (key == "Low E (V)")
        low = v;
      else if (key == "Final E (V)")
        h.FP = v;
      else if (key == "Scan Rate (V/s)")
        h.SR = v;
      else if (key == "Sample Interval (V)")
        h.step = v;
      else if (key == "Sample Interval (s)")
        h.sample = v;
      else if (key == "Init P/N")
        negative_first = starts_with_nocase(value, "N");
      continue;
    }
    const char sep = guess_separator(l);
    const TableLayout L = layout_from_header(split_fields(l, sep), {}, sep, false);
    if (L.I >= 0 && (L.E >= 0 || L.t >= 0)) {
      header = j;
      break;
    }
  }
  // The vertices in the order the scan meets them.
  c.header.V1 = negative_first ? low : high;
  c.header.V2 = negative_first ? high : low;
  if (header == lines.size()) {
    for (size_t j = 0; j < lines.size(); ++j) {
      const std::string_view l = trim(lines[j]);
      if (l.empty() || l.find('=') != std::string_view::npos || l.find(':') != std::string_view::npos) continue;
      const char sep = guess_separator(l);
      const TableLayout L = layout_from_header(split_fields(l, sep), {}, sep, false);
      if (L.E >= 0 || L.t >= 0) require_columns(L, name);
    }
    missing_column("current", name);
  }
  // The header row as it was recognised: without blanks at its ends (a trailing tab
  // would pass for the separator).
  const std::string_view names = trim(lines[header]);
  const char sep = guess_separator(names);
  TableLayout L = layout_from_header(split_fields(names, sep), {}, sep, false);
  L.decimal_comma = guess_decimal_comma(lines, header + 1, sep);
  if (L.E < 0) {
    // A chronoamperogram: the rows hold time and current; the step potential is the
    // vertex the programme steps to first.
    const double step = c.header.V1;
    if (!std::isfinite(step)) missing_column("potential", name);
    L.E = L.t;  // read the time column twice, then overwrite the potentials
    read_table_rows(lines, header + 1, lines.size(), L, name, 0, c);
    for (double& e : c.E) e = step;
    c.header.E1 = step;
    if (c.hint == TechniqueHint::None) c.hint = TechniqueHint::Step;
  } else {
    read_table_rows(lines, header + 1, lines.size(), L, name, 0, c);
  }
  if (c.rows() == 0) import_error("No data rows in data file [%s].", name.c_str());
  return c;
}

}  // namespace zan
