// The fit command language of the mechanism screen:
//
//   [o] {e|ke|a|n|kf|kb|d|c} num value   set a value (o: and select it)
//   sa | ex                              leave the screen (sa: save the mechanism)
//   r num                                edit optimisation range num
//   sf [num]                             graph scaling on (num != 0) or off
//   ms num                               a fit from num spread starts (1 to 64)
//
// A selected value enters the OptimizeList with its starting value (row 0 of the
// simplex) and its initial simplex step. Every refusal happens before anything in
// the model is changed.
#include "setup/fit_command.h"

#include <cmath>

#include "app/app.h"
#include "base/scan_fields.h"
#include "fit/fit_starts.h"
#include "fit/range_editor.h"
#include "model/keywords.h"

namespace zan {

namespace {

// A missing value reads as -31, which every selector refuses: a value is required
// wherever one is used.
constexpr double kMissingValue = -31;

// What the OptimizeList keeps for an accepted value (E in unrounded millivolts) and its
// first simplex step.
struct Accepted {
  double list_value = 0;
  double step = 0;
};

// Whether v is a valid value of the kind; fills what the list would hold.
bool judge_value(int kind, double v, Accepted& a) {
  switch (kind) {
    case PK_E:
      if (!(v >= -30 && v <= 30)) return false;
      a = {v * 1000, 30};
      return true;
    case PK_KE:
      if (!(v > 0)) return false;
      a = {v, 0.2 * v};
      return true;
    case PK_A:
      if (!(v > 0 && v < 1)) return false;
      a = {v, 0.1};
      return true;
    case PK_N:
      // n is a 16-bit field: a count it cannot hold is refused like one below 1.
      if (!(std::trunc(v) >= 1 && std::trunc(v) <= INT16_MAX)) return false;
      a = {v, 1};
      return true;
    case PK_KF:
    case PK_KB:
    case PK_C:
      if (!(v >= 0)) return false;
      a = {v, 0.2 * v};
      return true;
    case PK_D: {
      // D is a 32-bit field: a value that single precision turns into 0 or an
      // infinity is refused like one that is not above 0.
      const float stored = static_cast<float>(v);
      if (!(v > 0 && stored > 0 && std::isfinite(stored))) return false;
      a = {v, 0.2 * v};
      return true;
    }
    default: return false;
  }
}

// Writes the accepted value into the mechanism or the concentrations.
void store_value(Model& m, int kind, int item, double v) {
  switch (kind) {
    case PK_E: m.mech.redox[item].E = static_cast<int16_t>(std::floor(v * 1000 + 0.5)); break;
    case PK_KE: m.mech.redox[item].Ke = v; break;
    case PK_A: m.mech.redox[item].alpha = v; break;
    case PK_N: m.mech.redox[item].n = static_cast<int16_t>(std::trunc(v)); break;
    case PK_KF:
      m.mech.chem[item].Kf = v;
      if (m.mech.chem[item].Kb < 0) m.mech.chem[item].Kb = 0;
      break;
    case PK_KB: m.mech.chem[item].Kb = v; break;
    case PK_D: m.mech.D[item] = static_cast<float>(v); break;
    case PK_C: m.conc[item] = v; break;
    default: break;
  }
}

// Closes the gap left by entry pos: later codes, values and steps move down by one.
void remove_entry(Model& m, int pos) {
  OptimizeList& opt = m.opt;
  double* values = m.simplex.vertex[0];
  for (int i = pos; i + 1 < opt.count; ++i) {
    opt.codes[i] = opt.codes[i + 1];
    values[i] = values[i + 1];
    opt.steps[i] = opt.steps[i + 1];
  }
  --opt.count;
}

// r: in a simulation run nothing happens (the screen warns); in a best-fit run the
// range editor opens on range num, or on a new first range when there is none.
int16_t range_command(App& app, long num) {
  Model& m = app.model;
  if (is_simulation_mode(m.mode)) return 10;
  if (m.ranges.nranges == 0) {
    num = 0;
    add_range(m.ranges, m.curves.nexp, 0, app.con);
  } else if (num >= m.ranges.nranges) {
    return SETUP_REFUSED;
  }
  edit_range(app, static_cast<int>(num));
  return SETUP_SELECTED;
}

int16_t scaling_command(Model& m, long num) {
  if (num != 0) {
    m.scale.scaled = 1;
  } else {
    m.scale.scaled = 0;
    m.scale.intcp = 0;
    m.scale.slope = 1;
  }
  return SETUP_SCALING;
}

}  // namespace

bool set_mechanism_value(Model& m, int kind, int item, double v) {
  if (kind < PK_E || kind > PK_C) return false;
  if (item < 0 || item >= items_of(kind, m.mech) || item >= capacity_of(kind)) return false;
  Accepted a;
  if (!judge_value(kind, v, a)) return false;
  store_value(m, kind, item, v);
  return true;
}

int16_t fit_command(App& app, const char* line) {
  Model& m = app.model;
  const char* cursor = line;
  int16_t word = match_keyword(cursor, FitKeywords);
  if (word == FK_EX) return SETUP_EXIT;
  if (word == FK_SA) return SETUP_SAVE;
  bool select = false;
  if (word == FK_O) {
    select = true;
    word = match_keyword(cursor, FitKeywords);
  }

  long num = 0;
  double v = kMissingValue;
  ScanFields(cursor).integer(num).real(v);

  if (word == FK_SF) return scaling_command(m, num);
  if (word == FK_MS) {
    if (num < 1 || num > MAX_FIT_STARTS) return SETUP_REFUSED;
    app.fit_starts = static_cast<int>(num);
    return SETUP_STARTS;
  }
  if (num < 1) return SETUP_REFUSED;
  const long item = num - 1;
  if (word == FK_R) return range_command(app, item);
  if (word < PK_E || word > PK_C) return SETUP_REFUSED;

  const int kind = word;
  if (item >= items_of(kind, m.mech) || item >= capacity_of(kind)) return SETUP_REFUSED;
  Accepted a;
  if (!judge_value(kind, v, a)) return SETUP_REFUSED;
  const int index = static_cast<int>(item);
  int16_t pos = find_param(m.opt, index, kind);
  // The list holds MAX_PARAMS entries: a selection beyond them is refused whole.
  if (select && pos < 0 && m.opt.count >= MAX_PARAMS) return SETUP_REFUSED;

  store_value(m, kind, index, v);
  if (select) {
    if (pos < 0) pos = m.opt.count++;
    m.opt.codes[pos] = ParamCode::of(index, kind);
    m.simplex.vertex[0][pos] = a.list_value;
    m.opt.steps[pos] = a.step;
    return SETUP_SELECTED;
  }
  if (pos >= 0) remove_entry(m, pos);
  return static_cast<int16_t>(kind);
}

}  // namespace zan
