#include "fit/fit_uncertainty.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>

#include "app/app.h"
#include "base/fatal_error.h"
#include "base/ordered_pool.h"
#include "engine/simulation.h"
#include "fit/fit_checks.h"
#include "fit/fit_result.h"
#include "fit/fit_statistics.h"
#include "fit/single_fit.h"
#include "model/fit_set.h"
#include "model/measured_points.h"

namespace zan {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool log_kind(int kind) { return kind == PK_KE || kind == PK_KF || kind == PK_KB || kind == PK_D; }

// The parameter's coordinate in the linearisation: ln of the log kinds, the value
// itself for the others.
double coordinate(int kind, double v) { return log_kind(kind) ? std::log(v) : v; }

// One simulation: a curve's experiment with the fit's mechanism and these values of
// the selected parameters. The curve is simulated on copies of everything it writes,
// so that trials run side by side.
struct Trial {
  int curve = 0;
  std::vector<double> values;  // one per selected parameter, as apply_vertex takes them
  std::vector<float> isim;     // the simulated current, NP points
  bool failed = false;         // the run was refused (a fatal error of the engine)
};

struct CurveView {
  const Model* model = nullptr;  // the curve's experiment, measured current, ranges
  std::vector<int> points;       // the compared point indexes, repeats included
};

void simulate_trial(const Model& fit, const CurveView& c, Trial& t) {
  auto cm = std::make_unique<Model>(*c.model);
  cm->mech = fit.mech;
  auto local = std::make_unique<Simplex>();
  const int n = fit.opt.count;
  for (int k = 0; k < n; ++k) local->vertex[0][k] = t.values[static_cast<size_t>(k)];
  std::unique_ptr<Mechanism> copy = copy_mechanism(fit.mech, "Single_Fit");
  apply_vertex(fit.opt, *local, 0, *copy, cm->conc);
  auto state = std::make_unique<SimState>();
  SimRun run = make_sim_run(*cm, *state, copy.get(), nullptr, LargeGrid::Accept);
  run.drop_from_measurement = true;  // a fit against the measured curve; nothing drawn
  try {
    do_simul(run);
  } catch (const FatalError&) {
    t.failed = true;
    return;
  }
  t.isim.assign(cm->curves.isim, cm->curves.isim + cm->par.NP);
}

// Runs the trials on up to threads workers; each trial's answer is its own, so the
// order of the work does not matter.
void run_trials(const Model& fit, const std::vector<CurveView>& curves, std::vector<Trial>& trials, int threads,
                long& simulations) {
  const int workers = std::min(threads, static_cast<int>(trials.size()));
  simulations += static_cast<long>(trials.size());
  if (workers <= 1) {
    for (Trial& t : trials) simulate_trial(fit, curves[static_cast<size_t>(t.curve)], t);
    return;
  }
  OrderedPool<int, int> pool(workers, [&](const int& k, int&, int) {
    Trial& t = trials[static_cast<size_t>(k)];
    simulate_trial(fit, curves[static_cast<size_t>(t.curve)], t);
  });
  for (int k = 0; k < static_cast<int>(trials.size()); ++k) pool.submit(k);
  std::exception_ptr failed;
  for (size_t k = 0; k < trials.size(); ++k) {
    try {
      pool.take();
    } catch (...) {
      if (!failed) failed = std::current_exception();
    }
  }
  if (failed) std::rethrow_exception(failed);
}

// The least-squares line y = a x + b over the curve's points and what it leaves.
struct LineFit {
  double a = 0, b = 0, rss = 0;
  bool ok = false;
};

LineFit line_fit(const CurveView& c, const std::vector<float>& x) {
  LineFit f;
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (int j : c.points) {
    if (j >= static_cast<int>(x.size())) return f;
    const double xj = x[static_cast<size_t>(j)], yj = c.model->curves.iexp[j];
    n += 1, sx += xj, sy += yj, sxx += xj * xj, sxy += xj * yj;
  }
  const double dx = n * sxx - sx * sx;
  if (!(dx > 0)) return f;
  f.a = (n * sxy - sx * sy) / dx;
  f.b = (sy * sxx - sx * sxy) / dx;
  for (int j : c.points) {
    const double r = c.model->curves.iexp[j] - f.a * x[static_cast<size_t>(j)] - f.b;
    f.rss += r * r;
  }
  f.ok = std::isfinite(f.rss);
  return f;
}

// The compared points of a curve, as simulated_fit_error takes them: every range cut
// to the measurements both curves have; a point in two ranges counts twice.
std::vector<int> compared_points(const Model& c) {
  std::vector<int> points;
  const int np = c.par.NP;
  const int first = first_measured_point(c.par);
  for (int k = 0; k < c.ranges.nranges && k < MAX_RANGES; ++k) {
    int lo = std::max<int>({0, first, c.ranges.lo[k]});
    int hi = std::min<int>({c.ranges.hi[k], c.curves.nexp, np, MAX_POINTS});
    for (int j = lo; j < hi; ++j) points.push_back(j);
  }
  return points;
}

// The steps either side of the best vertex for column k, in the values apply_vertex
// takes: E by whole millivolts (the engine sees no less), n by one electron upward,
// alpha and conc by a little within their ranges, the log kinds by 5 %.
void steps_of(int kind, double v, double& minus, double& plus) {
  switch (kind) {
    case PK_E: minus = v - 2, plus = v + 2; break;
    case PK_N: minus = v, plus = v + 1; break;
    case PK_A: minus = std::max(v - 0.02, 0.005), plus = std::min(v + 0.02, 0.995); break;
    case PK_C: {
      const double h = std::max(0.02 * std::fabs(v), 1e-6);
      minus = v - h >= 0 ? v - h : v, plus = v + h;
      break;
    }
    default: minus = v / 1.05, plus = v * 1.05; break;
  }
  minus = simulated_value(kind, minus);
  plus = simulated_value(kind, plus);
}

// How far an interval may reach before the curve is said not to determine the
// parameter: two decades for the log kinds (a half-width of ln 10), else in the unit.
bool too_wide(int kind, double value, double half) {
  if (!std::isfinite(half)) return true;
  switch (kind) {
    case PK_E: return half > 500;  // mV, wider than any scan is about
    case PK_A: return half > 0.5;
    case PK_N: return half > 5;
    case PK_C: return half > 10 * std::fabs(value);
    default: return half > std::log(10.0);
  }
}

// The weighted misfit of trial curves against the best: sum over curves of rss / s2,
// each with its own line refitted.
struct Misfit {
  const std::vector<CurveView>& curves;
  const std::vector<double>& s2;
  double operator()(const std::vector<Trial>& trials, size_t first) const {
    double s = 0;
    for (size_t k = 0; k < curves.size(); ++k) {
      const Trial& t = trials[first + k];
      if (t.failed) return kNaN;
      const LineFit f = line_fit(curves[k], t.isim);
      if (!f.ok) return kNaN;
      s += f.rss / s2[k];
    }
    return s;
  }
};

// The scan of one parameter the linearisation could not pin: the value alone moved by
// decades each way (the others at the best vertex) until the misfit grows by the
// interval's t^2; a side on which it never does is open.
void scan_bounds(const Model& fit, const std::vector<CurveView>& curves, const std::vector<double>& best, int col,
                 const Misfit& misfit, double s0, double t95, int threads, ParamInterval& p, long& simulations) {
  const int kind = fit.opt.codes[col].kind();
  const double v = p.value;
  const double limit = s0 + t95 * t95;
  static const double decades[] = {0.5, 1, 2, 3, 4};
  const size_t nc = curves.size();
  auto trials_at = [&](const std::vector<double>& xs) {
    std::vector<Trial> trials;
    for (double x : xs)
      for (size_t k = 0; k < nc; ++k) {
        Trial t;
        t.curve = static_cast<int>(k);
        t.values = best;
        t.values[static_cast<size_t>(col)] = simulated_value(kind, x);
        trials.push_back(std::move(t));
      }
    run_trials(fit, curves, trials, threads, simulations);
    return trials;
  };
  double bound[2] = {0, kInf};  // the lower side, the upper side
  bool closed[2] = {false, false};
  for (int side = 0; side < 2; ++side) {
    const double sign = side == 0 ? -1 : 1;
    std::vector<double> xs;
    for (double d : decades) xs.push_back(v * std::pow(10.0, sign * d));
    const std::vector<Trial> trials = trials_at(xs);
    double inside = v;  // the farthest value still within the limit
    for (size_t i = 0; i < xs.size(); ++i) {
      const double s = misfit(trials, i * nc);
      if (std::isnan(s)) break;  // the engine refused: nothing is known beyond
      if (s > limit) {
        // Bisect in log between the last value inside and the first outside.
        double in = inside, out = xs[i];
        for (int step = 0; step < 4; ++step) {
          const double mid = std::sqrt(in * out);
          const double sm = misfit(trials_at({mid}), 0);
          if (!(sm <= limit)) {
            out = mid;
          } else {
            in = mid;
          }
        }
        closed[side] = true;
        bound[side] = out;  // the outer end: the bound is not claimed tighter
        break;
      }
      inside = xs[i];
    }
  }
  if (closed[0] && closed[1] && bound[1] / bound[0] <= 100) {
    p.bounded = Bounded::Both;
    p.low = bound[0];
    p.high = bound[1];
    p.std_error = v * std::log(p.high / p.low) / (2 * t95);
    return;
  }
  p.std_error = kInf;
  p.bounded = closed[0] && !closed[1]   ? Bounded::Below
              : !closed[0] && closed[1] ? Bounded::Above
                                        : Bounded::Neither;
  p.low = p.bounded == Bounded::Below ? bound[0] : 0;
  p.high = p.bounded == Bounded::Above ? bound[1] : kInf;
}

}  // namespace

FitUncertainty fit_uncertainty(const Model& m, const FitSet* set, int threads) {
  FitUncertainty u;
  const int n = m.opt.count;
  if (n <= 0) return u;
  std::vector<CurveView> curves;
  if (set) {
    for (const SetCurve& c : set->curves) curves.push_back({c.model.get(), compared_points(*c.model)});
  } else {
    curves.push_back({&m, compared_points(m)});
  }
  const int nc = static_cast<int>(curves.size());
  for (const CurveView& c : curves) u.points += static_cast<int>(c.points.size());
  u.dof = u.points - n - 2 * nc;
  if (u.dof < 1) {
    u.why = "too few points for an interval";
    return u;
  }
  u.t95 = t_quantile_95(u.dof);

  // The best vertex as simulated, and a step either side of it in each column.
  const Simplex& s = m.simplex;
  const int best_row = s.best >= 0 && s.best <= MAX_PARAMS ? s.best : 0;
  std::vector<double> best(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k)
    best[static_cast<size_t>(k)] = simulated_value(m.opt.codes[k].kind(), s.vertex[best_row][k]);
  if (impossible_column(m.opt, s, best_row) >= 0) {
    u.why = "the best vertex cannot be simulated";
    return u;
  }
  std::vector<double> minus(static_cast<size_t>(n)), plus(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    steps_of(m.opt.codes[k].kind(), best[static_cast<size_t>(k)], minus[static_cast<size_t>(k)],
             plus[static_cast<size_t>(k)]);
  }
  // Trials: per curve the best vertex, then per column the minus and the plus step.
  std::vector<Trial> trials;
  for (int c = 0; c < nc; ++c) {
    for (int k = -1; k < n; ++k) {
      for (int side = 0; side < (k < 0 ? 1 : 2); ++side) {
        Trial t;
        t.curve = c;
        t.values = best;
        if (k >= 0)
          t.values[static_cast<size_t>(k)] =
              side == 0 ? minus[static_cast<size_t>(k)] : plus[static_cast<size_t>(k)];
        trials.push_back(std::move(t));
      }
    }
  }
  if (threads <= 0) threads = usable_cores();
  run_trials(m, curves, trials, threads, u.simulations);
  const size_t per_curve = static_cast<size_t>(1 + 2 * n);

  // Per curve: the line and the noise at the best vertex.
  std::vector<LineFit> lines;
  std::vector<double> s2;
  for (int c = 0; c < nc; ++c) {
    const Trial& b = trials[static_cast<size_t>(c) * per_curve];
    const LineFit f = b.failed ? LineFit{} : line_fit(curves[static_cast<size_t>(c)], b.isim);
    if (!f.ok) {
      u.why = "the best vertex cannot be simulated";
      return u;
    }
    const double nk = static_cast<double>(curves[static_cast<size_t>(c)].points.size());
    const double dof_k = nk - 2 - n * nk / u.points;
    // The currents are 32-bit reals: no curve is known better than 1e-7 of its size.
    double peak = 0;
    for (int j : curves[static_cast<size_t>(c)].points)
      peak = std::max(peak, std::fabs(double(curves[static_cast<size_t>(c)].model->curves.iexp[j])));
    const double floor = 1e-7 * peak * 1e-7 * peak;
    lines.push_back(f);
    s2.push_back(std::max(f.rss / dof_k, floor > 0 ? floor : 1e-300));
    u.slopes.push_back(f.a);
    u.intercepts.push_back(f.b);
    std::vector<double> res;
    for (int j : curves[static_cast<size_t>(c)].points) {
      res.push_back(curves[static_cast<size_t>(c)].model->curves.iexp[j] - f.a * b.isim[static_cast<size_t>(j)] -
                    f.b);
    }
    u.runs.push_back(runs_score(res));
  }

  // The normal matrix of the parameters and each curve's slope and intcp.
  const int np = n + 2 * nc;
  std::vector<double> a(static_cast<size_t>(np) * static_cast<size_t>(np), 0.0);
  std::vector<double> row(static_cast<size_t>(np));
  for (int c = 0; c < nc; ++c) {
    const CurveView& cv = curves[static_cast<size_t>(c)];
    const size_t base = static_cast<size_t>(c) * per_curve;
    const std::vector<float>& x0 = trials[base].isim;
    for (int j : cv.points) {
      std::fill(row.begin(), row.end(), 0.0);
      for (int k = 0; k < n; ++k) {
        const Trial& lo = trials[base + 1 + 2 * static_cast<size_t>(k)];
        const Trial& hi = trials[base + 2 + 2 * static_cast<size_t>(k)];
        const int kind = m.opt.codes[k].kind();
        const double dt =
            coordinate(kind, plus[static_cast<size_t>(k)]) - coordinate(kind, minus[static_cast<size_t>(k)]);
        if (lo.failed || hi.failed || !(dt != 0) || j >= static_cast<int>(lo.isim.size()) ||
            j >= static_cast<int>(hi.isim.size()))
          continue;  // a column the engine could not step: flat
        row[static_cast<size_t>(k)] =
            -lines[static_cast<size_t>(c)].a *
            (double(hi.isim[static_cast<size_t>(j)]) - double(lo.isim[static_cast<size_t>(j)])) / dt;
      }
      row[static_cast<size_t>(n + 2 * c)] = -double(x0[static_cast<size_t>(j)]);
      row[static_cast<size_t>(n + 2 * c + 1)] = -1.0;
      const double w = 1 / s2[static_cast<size_t>(c)];
      for (int p = 0; p < np; ++p) {
        if (row[static_cast<size_t>(p)] == 0) continue;
        for (int q = 0; q < np; ++q)
          a[static_cast<size_t>(p * np + q)] += w * row[static_cast<size_t>(p)] * row[static_cast<size_t>(q)];
      }
    }
  }
  invert_normal_matrix(a, np);

  u.computed = true;
  u.correlation.assign(static_cast<size_t>(n) * static_cast<size_t>(n), kNaN);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double cij = a[static_cast<size_t>(i * np + j)];
      const double d = std::sqrt(a[static_cast<size_t>(i * np + i)] * a[static_cast<size_t>(j * np + j)]);
      if (std::isfinite(cij) && d > 0) u.correlation[static_cast<size_t>(i * n + j)] = cij / d;
    }

  double s0 = 0;
  for (int c = 0; c < nc; ++c) s0 += lines[static_cast<size_t>(c)].rss / s2[static_cast<size_t>(c)];
  const Misfit misfit{curves, s2};
  for (int k = 0; k < n; ++k) {
    ParamInterval p;
    p.code = m.opt.codes[k];
    const int kind = p.code.kind();
    p.value = best[static_cast<size_t>(k)];
    p.log_scale = log_kind(kind);
    const double var = a[static_cast<size_t>(k * np + k)];
    const double se = var >= 0 ? std::sqrt(var) : kNaN;  // NaN: a flat column
    double half = u.t95 * se;
    // E is simulated and searched in whole millivolts (the simplex stops within 1 mV):
    // no interval of E claims more.
    if (kind == PK_E && half < 1) half = 1;
    if (p.log_scale && !(p.value > 0)) {
      p.std_error = kInf, p.low = 0, p.high = kInf, p.bounded = Bounded::Neither;
    } else if (too_wide(kind, p.value, half)) {
      if (p.log_scale) {
        scan_bounds(m, curves, best, k, misfit, s0, u.t95, threads, p, u.simulations);
      } else {
        p.std_error = kInf, p.low = -kInf, p.high = kInf, p.bounded = Bounded::Neither;
      }
    } else if (p.log_scale) {
      p.std_error = p.value * se;
      p.low = p.value * std::exp(-half);
      p.high = p.value * std::exp(half);
    } else {
      p.std_error = se;
      p.low = p.value - half;
      p.high = p.value + half;
    }
    u.params.push_back(p);
  }
  return u;
}

}  // namespace zan
