#include "fit/set_fit.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "app/app.h"
#include "base/ordered_pool.h"
#include "engine/simulation.h"
#include "fit/fit_checks.h"
#include "fit/simplex.h"
#include "fit/single_fit.h"
#include "model/measured_points.h"
#include "plot/plot.h"

namespace zan {

namespace {

// One curve's simulation of row v: a private mechanism copy and engine state (with its
// profile area), so that curves run side by side without sharing anything but the
// read-only fit state in m. No observer: nothing is drawn or asked from a worker.
void simulate_curve(const Model& m, SetCurve& c, int v) {
  Model& cm = *c.model;
  std::unique_ptr<Mechanism> copy = copy_mechanism(m.mech, "Single_Fit");
  auto state = std::make_unique<SimState>();
  apply_vertex(m.opt, m.simplex, v, *copy, cm.conc);
  SimRun run = make_sim_run(cm, *state, copy.get(), nullptr, LargeGrid::Accept);
  run.drop_from_measurement = true;  // a fit against the measured curve; nothing drawn
  do_simul(run);
  c.err = simulated_fit_error(cm.curves, cm.ranges, cm.par, cm.scale);
}

}  // namespace

// The curves of one vertex go to a pool of threads made once per set; the vertex
// being evaluated is set before its tasks are submitted (the pool's lock orders the
// writes before the workers read them).
struct SetWorkers {
  explicit SetWorkers(int threads)
      : pool(threads,
             [this](const int& k, int&, int) { simulate_curve(*m, set->curves[static_cast<size_t>(k)], v); }) {}
  const Model* m = nullptr;
  FitSet* set = nullptr;
  int v = 0;
  OrderedPool<int, int> pool;
};

double set_fit_error(const Model& m, FitSet& set, int v) {
  if (impossible_column(m.opt, m.simplex, v) >= 0) return kImpossibleFitError;
  const int n = static_cast<int>(set.curves.size());
  if (n == 0) return kUndefinedFitError;
  const int threads = set.threads <= 0 ? n : std::min(set.threads, n);
  if (threads <= 1) {
    for (SetCurve& c : set.curves) simulate_curve(m, c, v);
  } else {
    // The calling thread simulates the first curve itself rather than wait: one
    // thread fewer to wake for every vertex.
    if (!set.workers || set.workers->pool.workers() != threads - 1) {
      set.workers = std::make_shared<SetWorkers>(threads - 1);
    }
    SetWorkers& w = *set.workers;
    w.m = &m;
    w.set = &set;
    w.v = v;
    for (int k = 1; k < n; ++k) w.pool.submit(k);
    // Every task is taken even after a failure, so that none is left running; the
    // first curve's failure, in set order, is raised.
    std::exception_ptr failed;
    try {
      simulate_curve(m, set.curves[0], v);
    } catch (...) {
      failed = std::current_exception();
    }
    for (int k = 1; k < n; ++k) {
      try {
        w.pool.take();
      } catch (...) {
        if (!failed) failed = std::current_exception();
      }
    }
    if (failed) std::rethrow_exception(failed);
  }
  SetEvaluation record;
  record.values.assign(m.simplex.vertex[v], m.simplex.vertex[v] + m.opt.count);
  double sum = 0;
  for (const SetCurve& c : set.curves) {
    sum += c.err;
    record.errs.push_back(c.err);
  }
  set.history.push_back(std::move(record));
  return sum / n;
}

void show_set_curve(Model& m, const FitSet& set) {
  if (set.curves.empty()) return;
  const Model& c = *set.curves[static_cast<size_t>(set.shown) % set.curves.size()].model;
  m.par = c.par;
  m.curves = c.curves;
  m.ranges = c.ranges;
  m.scale = c.scale;
}

double set_fit(App& app, FitSet& set, int v) {
  const double err = set_fit_error(app.model, set, v);
  if (err == kImpossibleFitError) return err;
  app.simulations += static_cast<long>(set.curves.size());
  show_set_curve(app.model, set);
  if (!app.screen_seen) return err;
  PlotContext pc = app.plot_context();
  plot_curve(pc, app.model.par.NP, app.model.curves.isim, PLOT_SIMULATED);
  return err;
}

FitResult run_set_fit(App& app, FitSet& set, int limit, std::FILE* log) {
  struct Restore {
    App& app;
    ~Restore() { app.fit_set = nullptr; }
  } restore{app};
  app.fit_set = &set;
  set.history.clear();
  return run_fit(app, limit, log);
}

std::vector<CurveResult> set_curve_results(const FitSet& set) {
  std::vector<CurveResult> results;
  for (const SetCurve& c : set.curves) {
    CurveResult r;
    r.name = c.file;
    r.error = c.err;
    r.slope = c.model->scale.slope;
    r.intcp = c.model->scale.intcp;
    results.push_back(r);
  }
  return results;
}

std::string set_refusal(const Model& m, const FitSet& set) {
  std::string why = selection_refusal(m.opt, m.mech);
  if (why.empty()) why = simplex_refusal(m.opt, m.simplex);
  if (why.empty() && m.opt.count == 0) why = "Cannot fit: no parameter is selected (o selects one).";
  if (!why.empty()) return why;
  auto epot = std::make_unique<int16_t[]>(MAX_POINTS + 1);
  auto view = std::make_unique<Model>();
  for (size_t k = 0; k < set.curves.size(); ++k) {
    *view = *set.curves[k].model;
    view->mech = m.mech;
    const int np = programme_potentials(*view, epot.get());
    why = curve_refusal(view->curves, np, epot.get());
    if (why.empty()) why = range_refusal(view->ranges, view->curves.nexp, np, first_measured_point(view->par));
    if (why.empty()) continue;
    // "Cannot fit: ..." becomes "Cannot fit curve 2 (mid.sim):", then the reason on a
    // line of its own.
    const std::string prefix = "Cannot fit: ";
    return "Cannot fit curve " + std::to_string(k + 1) + " (" + set.curves[k].file + "):\r\n" +
           why.substr(prefix.size());
  }
  return {};
}

}  // namespace zan
