/*
 * Decides whether a fit may start and whether a vertex may be simulated. fit_refusal runs the
 * checks in turn and returns the first message; an empty string lets the fit go on. The checks on
 * codes and values come first, and only when they pass is the programme run on copies of the
 * model's data to get its potentials, which are then compared with the measured curve and the
 * ranges. The two value tests, field and physical, are shared by the simplex check and
 * impossible_column.
 */
#include "fit/fit_checks.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/app.h"
#include "engine/simulation.h"
#include "model/measured_points.h"

namespace zan {

namespace {

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// The unit a value of the kind is held in, for the messages.
const char* unit_of(int kind) {
  switch (kind) {
    case PK_E: return " mV";
    case PK_KE: return " cm/s";
    case PK_D: return " cm2/s";
    case PK_C: return " mM";
    default: return "";
  }
}

// What a possible value of the kind must satisfy, for the messages.
const char* possible_range(int kind) {
  if (kind == PK_A) return "between 0 and 1";
  if (kind == PK_N) return "at least 1";
  return "above 0";
}

}  // namespace

std::string param_name(int16_t code) {
  // Indexed by kind, so the order must follow the PK_ values. Items count from 0 in a code and
  // from 1 in the text: Kf with index 1 reads "Kf of reaction 2".
  static const char* const kNames[8] = {"E", "Ke", "alpha", "n", "Kf", "Kb", "D", "conc"};
  const int kind = ParamCode(code).kind(), item = ParamCode(code).index() + 1;
  const ParamOwner o = owner_of(kind);
  const char* owner = o == ParamOwner::Couple ? "couple" : o == ParamOwner::Reaction ? "reaction" : "species";
  return std::string(kNames[kind < 0 ? 0 : kind]) + " of " + owner + " " + std::to_string(item);
}

bool value_in_field(int kind, double v) {
  if (!std::isfinite(v)) return false;
  if (kind == PK_E || kind == PK_N) {
    // The cut comes before the comparison, as the field holds the cut value: 32767.9 passes as
    // 32767, 32768 does not.
    const double t = std::trunc(v);
    return t >= INT16_MIN && t <= INT16_MAX;
  }
  if (kind == PK_D) return std::fabs(v) <= FLT_MAX;
  return true;
}

bool value_possible(int kind, double v) {
  switch (kind) {
    case PK_E: return true;
    case PK_A: return v > 0 && v < 1;
    // An n of 1.9 counts as 1 and passes; 0.9 is cut to 0 and fails.
    case PK_N: return std::trunc(v) >= 1;
    // A positive double too small for a float, such as 1e-50, becomes 0 here and is refused.
    case PK_D: return static_cast<float>(v) > 0;  // the engine sees the 32-bit value
    default: return v > 0;
  }
}

int impossible_column(const OptimizeList& opt, const Simplex& s, int v) {
  for (int k = 0; k < opt.count && k < MAX_PARAMS; ++k) {
    const int kind = opt.codes[k].kind();
    const double value = s.vertex[v][k];
    // The field test must come first: it keeps NaN and values beyond the float range away from the
    // cast in value_possible.
    if (!value_in_field(kind, value) || !value_possible(kind, value)) return k;
  }
  return -1;
}

std::string selection_refusal(const OptimizeList& opt, const Mechanism& mech) {
  for (int k = 0; k < opt.count && k < MAX_PARAMS; ++k) {
    const int kind = opt.codes[k].kind(), index = opt.codes[k].index();
    if (index < items_of(kind, mech)) continue;
    const std::string name = param_name(opt.codes[k]);
    // Skips the four characters of " of ", so "Kf of reaction 3" leaves "reaction 3". The
    // separator must stay the one param_name writes.
    const std::string item = name.substr(name.find(" of ") + 4);
    return "Cannot fit: " + name + " is selected; the mechanism has no " + item + ".";
  }
  return {};
}

std::string simplex_refusal(const OptimizeList& opt, const Simplex& s) {
  const int n = opt.count;
  // A simplex of n parameters has n + 1 vertices, so row n is included. One value outside its
  // field refuses the fit, whichever row holds it.
  for (int v = 0; v <= n; ++v) {
    for (int k = 0; k < n; ++k) {
      const int kind = opt.codes[k].kind();
      if (value_in_field(kind, s.vertex[v][k])) continue;
      return "Cannot fit: vertex " + std::to_string(v + 1) + " holds " + number(s.vertex[v][k]) + " for " +
             param_name(opt.codes[k]) + ": out of range.";
    }
  }
  for (int v = 0; v <= n; ++v) {
    // Physical impossibility is judged more mildly than the field: a single vertex that can be
    // simulated is enough to start.
    if (impossible_column(opt, s, v) < 0) return {};
  }
  // No vertex can be simulated: name the first impossible value of the starting one.
  const int k = impossible_column(opt, s, 0);
  const int kind = opt.codes[k].kind();
  return "Cannot fit: " + param_name(opt.codes[k]) + " = " + number(s.vertex[0][k]) + unit_of(kind) +
         "; it must be " + possible_range(kind) + ".";
}

std::string range_refusal(const FitRange& ranges, int nexp, int np, int first) {
  if (ranges.nranges <= 0) {
    return "Cannot fit: there is no optimisation range (the command r 1 makes one).";
  }
  // The points single_fit compares: inside a range and inside both curves.
  const int end = nexp < np ? nexp : np;
  long points = 0;
  for (int k = 0; k < ranges.nranges && k < MAX_RANGES; ++k) {
    // A range runs from lo up to, but not including, hi and is clipped to first..end. With first
    // 10 and end 100, a range 0..50 gives 40 points and 95..200 gives 5.
    const int lo = ranges.lo[k] < first ? first : ranges.lo[k];
    const int hi = ranges.hi[k] > end ? end : ranges.hi[k];
    if (hi > lo) points += hi - lo;
  }
  if (points < 2) return "Cannot fit: the optimisation ranges cover fewer than two points.";
  return {};
}

std::string curve_refusal(const CurveBuffers& measured, int np, const int16_t* simulated) {
  char text[200];
  if (np != measured.nexp) {
    std::snprintf(text, sizeof text, "Cannot fit: the simulation has %d points and the measured curve %d.", np,
                  measured.nexp);
    return text;
  }
  // Without measured potentials, equal point counts are all that can be checked.
  if (!measured.eexp_known) return {};
  for (int j = 0; j < np && j <= MAX_POINTS; ++j) {
    if (simulated[j] == measured.eexp[j]) continue;
    std::snprintf(text, sizeof text, "Cannot fit: point %d is at %d mV simulated and at %d mV measured.", j + 1,
                  simulated[j], measured.eexp[j]);
    return text;
  }
  return {};
}

int programme_potentials(const Model& m, int16_t* epot) {
  // The run writes its potentials into the curves it is given, so it gets copies of mechanism,
  // curves and parameters; the model is const and its measured data stay as they are.
  std::unique_ptr<Mechanism> copy = copy_mechanism(m.mech, "Single_Fit");
  auto curves = std::make_unique<CurveBuffers>(m.curves);
  auto state = std::make_unique<SimState>();
  ExperimentParameters par = m.par;
  SimRun run;
  run.mech = copy.get();
  run.conc = m.conc;
  run.par = &par;
  run.curves = curves.get();
  run.scale = &m.scale;
  run_in_mode(run, m.mode);
  run.state = state.get();
  run.potentials_only = true;
  do_simul(run);
  // The limits apply to the copying alone. NP is returned as the run left it, so curve_refusal
  // compares the real count with the measured one.
  const int np = par.NP < 0 ? 0 : par.NP > MAX_POINTS ? MAX_POINTS : par.NP;
  for (int j = 0; j < np; ++j) epot[j] = curves->epot[j];
  return par.NP;
}

std::string fit_refusal(const Model& m) {
  std::string why = selection_refusal(m.opt, m.mech);
  if (why.empty()) why = simplex_refusal(m.opt, m.simplex);
  if (!why.empty()) return why;
  auto epot = std::make_unique<int16_t[]>(MAX_POINTS + 1);
  const int np = programme_potentials(m, epot.get());
  // Once this passes, np equals nexp, so the ranges are checked against curves of one length.
  why = curve_refusal(m.curves, np, epot.get());
  if (why.empty()) why = range_refusal(m.ranges, m.curves.nexp, np, first_measured_point(m.par));
  return why;
}

}  // namespace zan
