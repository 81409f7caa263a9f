// BioLogic EC-Lab text exports (".mpt"). The first line is "EC-Lab ASCII FILE", the
// second "Nb header lines : N": the column names stand on line N and the rows follow,
// tab-separated, with decimal commas in many locales. Between them: the technique's
// name, "key : value" lines ("Electrode surface area : 0,001 cm²") and the settings
// block, one "name   value" line per setting ("dE/dt   100,000", "dE/dt unit   mV/s").
// Currents are in mA ("<I>/mA" or "I/mA"), cycles in the "cycle number" column.
#include <cctype>
#include <cstdlib>
#include <string>

#include "import/column_table.h"
#include "import/import_error.h"
#include "import/readers.h"
#include "import/text_lines.h"

namespace zan {

namespace {

// The leading number of a value, decimal comma or point.
double leading_number(std::string_view v) {
  v = trim(v);
  size_t n = 0;
  while (n < v.size() && (std::isdigit(static_cast<unsigned char>(v[n])) || v[n] == ',' || v[n] == '.' ||
                          v[n] == '-' || v[n] == '+' || v[n] == 'E' || v[n] == 'e'))
    ++n;
  return header_number(v.substr(0, n));
}

TechniqueHint hint_of_technique(const std::string& t) {
  const std::string s = lower(t);
  if (s.find("voltammetry") != std::string::npos && s.find("square") == std::string::npos &&
      s.find("pulse") == std::string::npos)
    return TechniqueHint::Sweep;
  if (s.find("chronoamperometry") != std::string::npos) return TechniqueHint::Step;
  if (s.find("square wave") != std::string::npos) return TechniqueHint::SquareWave;
  return TechniqueHint::Other;
}

}  // namespace

MeasuredCurve read_eclab(const Lines& lines, const std::string& name) {
  MeasuredCurve c;
  c.format = DataFormat::ECLab;
  if (lines.size() < 2 || !starts_with_nocase(trim(lines[1]), "Nb header lines"))
    import_error("Wrong EC-Lab file [%s]: no \"Nb header lines\" line.", name.c_str());
  const size_t colon = lines[1].find(':');
  const long n = colon == std::string_view::npos
                     ? 0
                     : std::strtol(std::string(lines[1].substr(colon + 1)).c_str(), nullptr, 10);
  if (n < 3 || static_cast<size_t>(n) > lines.size())
    import_error("Wrong EC-Lab file [%s]: no column names on line %ld.", name.c_str(), n);
  const size_t header = static_cast<size_t>(n) - 1;

  std::string de_dt_unit = "mV/s";
  double de_dt = NAN;
  for (size_t k = 2; k < header; ++k) {
    const std::string_view line = trim(lines[k]);
    if (line.empty()) continue;
    if (c.technique_text.empty()) {
      c.technique_text = std::string(line);
      c.hint = hint_of_technique(c.technique_text);
      continue;
    }
    if (starts_with_nocase(line, "Electrode surface area")) {
      const size_t at = line.find(':');
      if (at != std::string_view::npos) {
        const double a = leading_number(line.substr(at + 1));
        if (a > 0) c.header.AR = a;
      }
    } else if (starts_with_nocase(line, "dE/dt unit")) {
      de_dt_unit = std::string(trim(line.substr(10)));
    } else if (starts_with_nocase(line, "dE/dt")) {
      de_dt = leading_number(line.substr(5));
    }
  }
  if (de_dt > 0) {
    if (de_dt_unit == "mV/s")
      c.header.SR = de_dt / 1000;
    else if (de_dt_unit == "V/s")
      c.header.SR = de_dt;
  }

  const char sep = '\t';
  const std::vector<std::string_view> names = split_fields(lines[header], sep);
  const TableLayout L = layout_from_header(names, {}, sep, guess_decimal_comma(lines, header + 1, sep));
  require_columns(L, name);
  read_table_rows(lines, header + 1, lines.size(), L, name, 0, c);
  if (c.rows() == 0) import_error("No data rows in data file [%s].", name.c_str());
  return c;
}

}  // namespace zan
