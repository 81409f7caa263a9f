// Column tables of instrument exports: a row of column names (with their units in the
// name, "Ewe/V", "WE(1).Current (A)", "Current/uA", or in a unit row of their own),
// then one row per sample. Each column is known by its name; the unit gives the factor
// to volts, amperes or seconds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "import/measured_curve.h"

namespace zan {

enum class ColumnRole {
  None,
  Potential,
  AppliedPotential,
  Current,
  Time,
  Cycle,
  Overload,
  ForwardPotential,
  ReversePotential,
  StepPotential,
  ForwardCurrent,
  ReverseCurrent,
};

struct Column {
  ColumnRole role = ColumnRole::None;
  double scale = 1;  // file value x scale = volts, amperes or seconds
};

/// The role and unit factor of a column from its name and, when the unit stands in a
/// row of its own, that unit. A potential or current in a unit that is not one of V,
/// mV / A, mA, uA, µA, nA, pA (a current density, say) has no role.
Column classify_column(std::string_view name, std::string_view unit = {});

/// Where each column of a table header stands; -1: not there.
struct TableLayout {
  char sep = '\t';
  bool decimal_comma = false;
  int E = -1, I = -1, t = -1, cycle = -1, over = -1;
  int Efwd = -1, Erev = -1, Estep = -1, Ifwd = -1, Irev = -1;
  double E_scale = 1, I_scale = 1, t_scale = 1;
  double Efwd_scale = 1, Erev_scale = 1, Estep_scale = 1, Ifwd_scale = 1, Irev_scale = 1;
};

/// The layout of a header row; units from a unit row when one is given. The applied
/// potential is taken before the measured one: it is the programme itself.
TableLayout layout_from_header(const std::vector<std::string_view>& names,
                               const std::vector<std::string_view>& units, char sep, bool decimal_comma);

/// The separator of a header row: ';' or tab when present, else ','.
char guess_separator(std::string_view header);

/// True when the rows write their decimals with a comma, as the first number with a
/// fraction shows (only possible when the separator is not a comma).
bool guess_decimal_comma(const std::vector<std::string_view>& lines, size_t first, char sep);

/// Appends the rows lines[first, last) to the curve; a layout without the columns
/// require_columns asks for is refused as it refuses it. Blank lines are skipped; a row
/// whose overload column holds a marker is dropped (its current is clipped). A cycle
/// column is renumbered 1, 2, ... in the order its values change. line_base is the
/// file line of lines[0] minus one, for messages.
void read_table_rows(const std::vector<std::string_view>& lines, size_t first, size_t last,
                     const TableLayout& layout, const std::string& name, int line_base, MeasuredCurve& curve);

/// Refuses a layout without a potential or a current column (square wave: without
/// the pulse currents), naming the file.
void require_columns(const TableLayout& layout, const std::string& name);

/// The refusal of a file without the column what ("potential", "current", "time",
/// "forward current", ...): names the file and the column names that are read as it.
[[noreturn]] void missing_column(const char* what, const std::string& name);

}  // namespace zan
