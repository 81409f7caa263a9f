/*
 * Turns rows of text into curve data in volts, amperes and seconds. A reader splits its row of
 * column names and hands it to layout_from_header, which asks classify_column for each name's role
 * and factor and records where it stands. The separator must be known before that, either fixed by
 * the format or taken from guess_separator; guess_decimal_comma then looks at the rows below.
 * read_table_rows applies the finished TableLayout and appends to the curve it is given. That
 * curve is the only state carried from one call to the next.
 */
#include "import/column_table.h"

#include <algorithm>

#include "import/import_error.h"
#include "import/text_lines.h"

namespace zan {

namespace {

// Splits "Ewe/V", "Potential (mV)", "Current [uA]" into base name and unit.
void split_name_unit(std::string_view text, std::string& base, std::string& unit) {
  text = trim(text);
  std::string_view b = text, u;
  if (!text.empty() && (text.back() == ')' || text.back() == ']')) {
    const char open = text.back() == ')' ? '(' : '[';
    // The last opening bracket counts, since a name may hold others: "WE(1).Current (A)" gives
    // "we(1).current" and "A". Because brackets are tried before the slash, "Current (mA/cm^2)"
    // keeps "mA/cm^2" whole as its unit.
    const size_t at = text.rfind(open);
    if (at != std::string_view::npos) {
      b = text.substr(0, at);
      u = text.substr(at + 1, text.size() - at - 2);
    }
  } else if (const size_t slash = text.rfind('/'); slash != std::string_view::npos) {
    b = text.substr(0, slash);
    u = text.substr(slash + 1);
  }
  base = lower(trim(b));
  unit = std::string(trim(u));
}

bool one_of(const std::string& s, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char* n) { return s == n; });
}

// Factor of a potential unit to volts; 0 when it is none. "V vs. Ref." counts as V.
double volt_factor(const std::string& unit) {
  const std::string u = lower(unit);
  if (u.empty() || u == "v" || u.rfind("v vs", 0) == 0) return 1;
  if (u == "mv" || u.rfind("mv vs", 0) == 0) return 1e-3;
  return 0;
}

// Factor of a current unit to amperes; 0 when it is none (a density per cm^2, say).
double ampere_factor(const std::string& unit) {
  if (unit.empty() || unit == "A") return 1;
  if (unit == "mA") return 1e-3;
  // Each literal is split before the A because a \x escape takes every hex digit that follows, and
  // A is one. These spellings are compared before the unit is lowered.
  if (unit == "uA" ||
      unit ==
          "\xC2\xB5"
          "A" ||
      unit ==
          "\xCE\xBC"
          "A" ||
      unit ==
          "\xB5"
          "A")
    return 1e-6;
  if (unit == "nA") return 1e-9;
  if (unit == "pA") return 1e-12;
  const std::string u = lower(unit);
  if (u == "a") return 1;
  if (u == "ma") return 1e-3;
  if (u == "ua") return 1e-6;
  return 0;
}

// Factor of a time unit to seconds, in any case; 0 when it is none. A name without a unit counts
// as seconds, and 1.5 in a "min" column becomes 90.
double second_factor(const std::string& unit) {
  const std::string u = lower(unit);
  if (u.empty() || u == "s" || u == "sec" || u == "secs") return 1;
  if (u == "ms") return 1e-3;
  if (u == "min") return 60;
  if (u == "h") return 3600;
  return 0;
}

// A marker in an overload column: anything but blanks, dots (Gamry's flag string
// with no flag set), "0" or "false".
bool overload_marker(std::string_view field) {
  // "......" is no marker, while "..V..." or "1" is one.
  field = trim(field);
  if (field.empty() || field == "0" || lower(field) == "false") return false;
  return field.find_first_not_of('.') != std::string_view::npos;
}

}  // namespace

Column classify_column(std::string_view name, std::string_view unit_row) {
  std::string base, unit;
  split_name_unit(name, base, unit);
  // A unit row overrides the unit in the name; a blank cell there leaves the name's own unit in
  // force.
  if (!trim(unit_row).empty()) unit = std::string(trim(unit_row));
  // A factor of 0 means the unit was not recognised, and the column then loses its role. So
  // "Current (mA/cm^2)" is passed over instead of being read as amperes.
  auto with = [](ColumnRole r, double f) { return f > 0 ? Column{r, f} : Column{}; };
  if (one_of(base, {"potential applied", "applied potential", "e applied", "eapplied", "control"}))
    return with(ColumnRole::AppliedPotential, volt_factor(unit));
  if (one_of(base, {"ewe", "e", "potential", "voltage", "vf", "u", "we(1).potential", "e we",
                    "working electrode potential", "ecell"}))
    return with(ColumnRole::Potential, volt_factor(unit));
  if (one_of(base, {"i", "<i>", "current", "im", "we(1).current", "i we", "working electrode current"}))
    return with(ColumnRole::Current, ampere_factor(unit));
  if (one_of(base, {"t", "time", "elapsed time", "time elapsed"}))
    return with(ColumnRole::Time, second_factor(unit));
  if (one_of(base, {"cycle number", "cycle", "scan", "cycle no", "cycle no."})) return {ColumnRole::Cycle, 1};
  if (one_of(base, {"over", "overload"})) return {ColumnRole::Overload, 1};
  if (base == "vfwd") return with(ColumnRole::ForwardPotential, volt_factor(unit));
  if (base == "vrev") return with(ColumnRole::ReversePotential, volt_factor(unit));
  if (base == "vstep") return with(ColumnRole::StepPotential, volt_factor(unit));
  if (base == "ifwd") return with(ColumnRole::ForwardCurrent, ampere_factor(unit));
  if (base == "irev") return with(ColumnRole::ReverseCurrent, ampere_factor(unit));
  return {};
}

TableLayout layout_from_header(const std::vector<std::string_view>& names,
                               const std::vector<std::string_view>& units, char sep, bool decimal_comma) {
  TableLayout L;
  L.sep = sep;
  L.decimal_comma = decimal_comma;
  // The measured potential is held apart until all names are seen, so an applied one wins on
  // either side of it. "Ewe/V", "control/V", "I/mA" give E = 1 and I = 2 with I_scale 1e-3.
  int measured = -1;
  double measured_scale = 1;
  for (size_t k = 0; k < names.size(); ++k) {
    const Column c = classify_column(names[k], k < units.size() ? units[k] : std::string_view());
    const int i = static_cast<int>(k);
    // The first column with a role keeps it; later ones with the same role are ignored.
    auto take = [&](int& at, double& scale) {
      if (at < 0) {
        at = i;
        scale = c.scale;
      }
    };
    // Cycle numbers and overload flags have no unit, so their scale goes nowhere.
    double ignore = 1;
    switch (c.role) {
      case ColumnRole::AppliedPotential: take(L.E, L.E_scale); break;
      case ColumnRole::Potential:
        if (measured < 0) {
          measured = i;
          measured_scale = c.scale;
        }
        break;
      case ColumnRole::Current: take(L.I, L.I_scale); break;
      case ColumnRole::Time: take(L.t, L.t_scale); break;
      case ColumnRole::Cycle: take(L.cycle, ignore); break;
      case ColumnRole::Overload: take(L.over, ignore); break;
      case ColumnRole::ForwardPotential: take(L.Efwd, L.Efwd_scale); break;
      case ColumnRole::ReversePotential: take(L.Erev, L.Erev_scale); break;
      case ColumnRole::StepPotential: take(L.Estep, L.Estep_scale); break;
      case ColumnRole::ForwardCurrent: take(L.Ifwd, L.Ifwd_scale); break;
      case ColumnRole::ReverseCurrent: take(L.Irev, L.Irev_scale); break;
      case ColumnRole::None: break;
    }
  }
  // With neither potential present, measured is still -1 and E stays marked as absent.
  if (L.E < 0) {
    L.E = measured;
    L.E_scale = measured_scale;
  }
  return L;
}

char guess_separator(std::string_view header) {
  // The comma comes last, so that one inside a column name does not split a header that has tabs
  // or semicolons.
  if (header.find(';') != std::string_view::npos) return ';';
  if (header.find('\t') != std::string_view::npos) return '\t';
  return ',';
}

bool guess_decimal_comma(const std::vector<std::string_view>& lines, size_t first, char sep) {
  // Fields split at commas cannot hold a decimal comma.
  if (sep == ',') return false;
  // The first number with a fraction decides; rows of whole numbers say nothing.
  for (size_t k = first; k < lines.size(); ++k) {
    for (std::string_view f : split_fields(lines[k], sep)) {
      f = trim(f);
      // Only fields that begin like a number are looked at. In "1;0,25" the 1 decides nothing and
      // 0,25 answers true.
      if (f.empty() || !((f[0] >= '0' && f[0] <= '9') || f[0] == '-' || f[0] == '+')) continue;
      if (f.find('.') != std::string_view::npos) return false;
      if (f.find(',') != std::string_view::npos) return true;
    }
  }
  return false;
}

void missing_column(const char* what, const std::string& name) {
  // The names classify_column reads as each column.
  const std::string w = what;
  // Any word not listed gets the step potential's text, so a new kind of column needs its own
  // branch here.
  const char* names = w == "potential"         ? "one E, Ewe, Potential or Vf, with its unit (V, mV)"
                      : w == "current"         ? "one I, <I>, Current or Im, with its unit (A, mA, uA, nA)"
                      : w == "time"            ? "one t or Time, with its unit (s, ms, min, h)"
                      : w == "forward current" ? "it Ifwd"
                      : w == "reverse current" ? "it Irev"
                                               : "it Vstep (or Vfwd and Vrev)";
  import_error("No %s column in data file [%s]: name %s.", what, name.c_str(), names);
}

void require_columns(const TableLayout& L, const std::string& name) {
  const bool swv = L.Ifwd >= 0 || L.Irev >= 0;
  if (swv) {
    if (L.Ifwd < 0 || L.Irev < 0) missing_column(L.Ifwd < 0 ? "forward current" : "reverse current", name);
    if (L.Estep < 0 && (L.Efwd < 0 || L.Erev < 0)) missing_column("step potential", name);
    return;
  }
  if (L.E < 0) missing_column("potential", name);
  if (L.I < 0) missing_column("current", name);
}

void read_table_rows(const std::vector<std::string_view>& lines, size_t first, size_t last, const TableLayout& L,
                     const std::string& name, int line_base, MeasuredCurve& c) {
  require_columns(L, name);  // every column read below is there
  // Ifwd alone tells a square wave here, because require_columns has refused a table with only one
  // of the pulse currents.
  const bool swv = L.Ifwd >= 0;
  // The overload column is left out, so a row that ends before it can still be read.
  const int widest = std::max({L.E, L.I, L.t, L.cycle, L.Efwd, L.Erev, L.Estep, L.Ifwd, L.Irev});
  // The cycle column's values as the file writes them, renumbered on each change.
  bool have_cycle = !c.cycle.empty();
  double file_cycle = 0;
  int cycle = c.cycle.empty() ? 0 : c.cycle.back();
  // Without a cycle column, the rows of an empty curve are all cycle 1; a curve that has rows
  // keeps its last number.
  if (L.cycle < 0 && cycle == 0) cycle = 1;
  // Converts one field to base units: "250" with scale 1e-3 gives 0.25. Bad fields end in
  // import_error, which does not return.
  auto number = [&](std::string_view field, double scale, int line) {
    double v = 0;
    switch (parse_number(field, L.decimal_comma, v)) {
      case NumberField::Ok: return v * scale;
      case NumberField::NotFinite:
        import_error("Not a finite number in data file [%s], line %d.", name.c_str(), line);
      default: import_error("Text in a number field of data file [%s], line %d.", name.c_str(), line);
    }
  };
  for (size_t k = first; k < last && k < lines.size(); ++k) {
    if (trim(lines[k]).empty()) continue;
    const int line = line_base + static_cast<int>(k) + 1;
    const std::vector<std::string_view> f = split_fields(lines[k], L.sep);
    // With widest = 3 a row needs at least four fields; this check covers the indexing below.
    if (static_cast<int>(f.size()) <= widest)
      import_error("Missing field in data file [%s], line %d.", name.c_str(), line);
    // Tested before any number is parsed, so text in the other fields of a dropped row raises no
    // error, and its cycle value is not seen.
    if (L.over >= 0 && L.over < static_cast<int>(f.size()) && overload_marker(f[L.over])) continue;
    if (swv) {
      const double ifwd = number(f[L.Ifwd], L.Ifwd_scale, line);
      const double irev = number(f[L.Irev], L.Irev_scale, line);
      double efwd = L.Efwd >= 0 ? number(f[L.Efwd], L.Efwd_scale, line) : NAN;
      double erev = L.Erev >= 0 ? number(f[L.Erev], L.Erev_scale, line) : NAN;
      // Without Vstep the potential is the mean of both pulses: 0.325 and 0.275 V give 0.3 V.
      // require_columns ensures both are there in that case, so the NAN of an absent column cannot
      // reach E.
      const double estep = L.Estep >= 0 ? number(f[L.Estep], L.Estep_scale, line) : (efwd + erev) / 2;
      c.E.push_back(estep);
      c.Efwd.push_back(efwd);
      c.Erev.push_back(erev);
      c.Ifwd.push_back(ifwd);
      c.Irev.push_back(irev);
      c.I.push_back(ifwd - irev);
    } else {
      c.E.push_back(number(f[L.E], L.E_scale, line));
      c.I.push_back(number(f[L.I], L.I_scale, line));
    }
    // A table without times adds nothing to c.t, which can then be shorter than c.E; read_gamry
    // compares the two sizes after its last table.
    if (L.t >= 0) c.t.push_back(number(f[L.t], L.t_scale, line));
    if (L.cycle >= 0) {
      c.cycle_marked = true;
      const double v = number(f[L.cycle], 1, line);
      // Any change counts, not just a rise: in an empty curve the file values 5, 5, 7, 5 become
      // cycles 1, 1, 2, 3.
      if (!have_cycle || v != file_cycle) {
        ++cycle;
        file_cycle = v;
        have_cycle = true;
      }
    }
    // Pushed for every row kept, with or without a cycle column, so c.cycle stays as long as c.E.
    c.cycle.push_back(cycle);
  }
}

}  // namespace zan
