#include "fit/single_fit.h"

#include <cmath>
#include <memory>
#include <new>

#include "app/app.h"
#include "base/fatal_error.h"
#include "engine/simulation.h"
#include "fit/fit_checks.h"
#include "fit/set_fit.h"
#include "model/measured_points.h"
#include "plot/plot.h"

namespace zan {

void apply_vertex(const OptimizeList& opt, const Simplex& simplex, int v, Mechanism& copy, double* conc) {
  for (int k = 0; k < opt.count && k < MAX_PARAMS; ++k) {
    const int kind = opt.codes[k].kind();
    const int index = opt.codes[k].index();
    const double value = simplex.vertex[v][k];
    // Codes come from the fit commands or a fit file, both checked; an index past
    // the arrays is skipped rather than written.
    if (!within_arrays(opt.codes[k])) continue;
    // A value its field cannot hold is not written: converting it would be undefined.
    if (!value_in_field(kind, value)) continue;
    switch (kind) {
      case PK_E: copy.redox[index].E = static_cast<int16_t>(std::trunc(value)); break;
      case PK_KE: copy.redox[index].Ke = value; break;
      case PK_A: copy.redox[index].alpha = value; break;
      case PK_N: copy.redox[index].n = static_cast<int16_t>(std::trunc(value)); break;
      case PK_KF: copy.chem[index].Kf = value; break;
      case PK_KB: copy.chem[index].Kb = value; break;
      case PK_D: copy.D[index] = static_cast<float>(value); break;
      case PK_C: conc[index] = value; break;
      default: break;
    }
  }
}

double fit_error(const CurveBuffers& curves, const FitRange& ranges, LinearScale& scale) {
  double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (int k = 0; k < ranges.nranges && k < MAX_RANGES; ++k) {
    // Only points inside both curve arrays take part.
    int lo = ranges.lo[k] < 0 ? 0 : ranges.lo[k];
    int hi = ranges.hi[k] > MAX_POINTS ? MAX_POINTS : ranges.hi[k];
    for (int j = lo; j < hi; ++j) {
      const double x = curves.isim[j];
      const double y = curves.iexp[j];
      n += 1;
      sx += x;
      sy += y;
      sxy += x * y;
      sxx += x * x;
      syy += y * y;
    }
  }
  const double dx = n * sxx - sx * sx;
  const double dy = n * syy - sy * sy;
  if (!(dx > 0) || !(dy > 0)) return kUndefinedFitError;
  if (scale.scaled) {
    scale.slope = static_cast<float>((n * sxy - sx * sy) / dx);
    scale.intcp = static_cast<float>((sy * sxx - sx * sxy) / dx);
  }
  const double h = std::sqrt(dy * dx);
  const double err = 1.0 - (n * sxy - sx * sy) / h;
  return std::isfinite(err) ? err : kUndefinedFitError;
}

double simulated_fit_error(const CurveBuffers& curves, const FitRange& ranges, const ExperimentParameters& par,
                           LinearScale& scale) {
  // The experimental points beyond the simulated ones are not compared, nor the places
  // of the layout before the first measurement (whatever a range says).
  const int np = par.NP;
  const int first = first_measured_point(par);
  FitRange within = ranges;
  for (int k = 0; k < within.nranges && k < MAX_RANGES; ++k) {
    if (within.hi[k] > curves.nexp) within.hi[k] = curves.nexp;
    if (within.hi[k] > np) within.hi[k] = static_cast<int16_t>(np);
    if (within.lo[k] < first) within.lo[k] = static_cast<int16_t>(first);
  }
  return fit_error(curves, within, scale);
}

double single_fit(App& app, int v) {
  if (app.fit_set) return set_fit(app, *app.fit_set, v);
  Model& m = app.model;
  // Impossible values are not simulated: nothing changes, and the score is the worst.
  if (impossible_column(m.opt, m.simplex, v) >= 0) return kImpossibleFitError;
  std::unique_ptr<Mechanism> copy = copy_mechanism(m.mech, "Single_Fit");
  apply_vertex(m.opt, m.simplex, v, *copy, m.conc);
  PlotContext pc = app.plot_context();
  app.simulate(copy.get(), app.screen_seen ? &pc : nullptr);
  ++app.simulations;
  const double err = simulated_fit_error(m.curves, m.ranges, m.par, m.scale);
  if (app.screen_seen) plot_curve(pc, m.par.NP, m.curves.isim, PLOT_SIMULATED);
  return err;
}

}  // namespace zan
