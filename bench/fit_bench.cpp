// Whole fits to convergence (with the restart), as the program runs them without the
// questions: E, Ke and alpha of the quasi-reversible couple (E -500 mV, Ke 0.07 cm/s,
// alpha 0.5) from E -470 mV, Ke 0.21 cm/s, alpha 0.4, on the default CV (1001 points).
// The single fit uses the slowest curve alone; the global fit three scan rates.
// "simulations" counts the curves simulated per fit, "sims_per_s" their rate.
#include <benchmark/benchmark.h>

#include <memory>
#include <thread>
#include <vector>

#include "app/app.h"
#include "engine/simulation.h"
#include "fit/set_fit.h"
#include "fit/simplex.h"
#include "fit/starting_simplex.h"
#include "model/fit_set.h"
#include "platform/platform.h"
#include "tests/one_couple.h"

namespace zan {
namespace {

struct FitBench {
  std::unique_ptr<Platform> platform = std::make_unique<Platform>();
  std::unique_ptr<App> app = std::make_unique<App>(*platform);
  FitSet set;

  FitBench() {
    Model& m = app->model;
    test::one_couple(m, 0.07);
    m.mode = FileKind::M270;
    m.scale.scaled = 1;
    app->gfx.init();
    app->gfx.enter();
  }

  /// A curve of the engine at scan rate sr, added to the set.
  void add_curve(double sr) {
    Model& m = app->model;
    m.par.SR = sr;
    m.par.ST = m.par.SI / 1000.0 / sr;
    m.par.NP = count_points_rounding_times(m.par);
    auto copy = copy_mechanism(m.mech, "bench");
    app->simulate(copy.get(), nullptr);
    m.curves.nexp = m.par.NP;
    for (int j = 0; j < m.par.NP; ++j) m.curves.iexp[j] = m.curves.isim[j];
    m.ranges.nranges = 1;
    m.ranges.lo[0] = 0;
    m.ranges.hi[0] = m.curves.nexp;
    SetCurve c;
    c.model = std::make_unique<Model>(m);
    set.curves.push_back(std::move(c));
  }

  void start() {
    Model& m = app->model;
    m.opt.count = 3;
    m.opt.codes[0] = PK_E;
    m.opt.codes[1] = PK_KE;
    m.opt.codes[2] = PK_A;
    m.opt.steps[0] = 30;
    m.opt.steps[1] = 0.2 * 0.21;
    m.opt.steps[2] = 0.1;
    m.simplex.vertex[0][0] = -470;
    m.simplex.vertex[0][1] = 0.21;
    m.simplex.vertex[0][2] = 0.4;
    build_starting_simplex(m.opt, m.simplex);
  }
};

void report(benchmark::State& bs, double simulations) {
  bs.counters["simulations"] = simulations;
  bs.counters["sims_per_s"] = benchmark::Counter(simulations, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SingleFitThreeParameters(benchmark::State& bs) {
  FitBench b;
  b.add_curve(0.05);
  // The same fit through a one-curve set counts its simulations: every evaluation
  // that simulates is one entry of the set's history.
  b.start();
  run_set_fit(*b.app, b.set, 0, nullptr);
  const double simulations = static_cast<double>(b.set.history.size());
  for (auto _ : bs) {
    b.start();
    run_fit(*b.app, 0, nullptr);
  }
  report(bs, simulations);
}
BENCHMARK(BM_SingleFitThreeParameters)->Unit(benchmark::kMillisecond);

void BM_GlobalFitThreeScanRates(benchmark::State& bs) {
  FitBench b;
  for (double sr : {0.05, 0.2, 1.0}) b.add_curve(sr);
  b.set.threads = static_cast<int>(bs.range(0));
  double simulations = 0;
  for (auto _ : bs) {
    b.start();
    run_set_fit(*b.app, b.set, 0, nullptr);
    simulations = static_cast<double>(b.set.history.size() * b.set.curves.size());
  }
  report(bs, simulations);
}
// Arg: threads; 1 all curves in one thread, 0 one thread per curve. Wall-clock time.
BENCHMARK(BM_GlobalFitThreeScanRates)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_GlobalFitSixScanRates(benchmark::State& bs) {
  FitBench b;
  for (double sr : {0.05, 0.1, 0.2, 0.5, 1.0, 2.0}) b.add_curve(sr);
  b.set.threads = static_cast<int>(bs.range(0));
  b.app->fit_threads = b.set.threads;
  double simulations = 0;
  for (auto _ : bs) {
    b.start();
    run_set_fit(*b.app, b.set, 0, nullptr);
    simulations = static_cast<double>(b.set.history.size() * b.set.curves.size());
  }
  report(bs, simulations);
}
// Arg: threads for the six curves of a vertex (and the intervals at the end); the
// result is the same bit for bit. Wall-clock time.
BENCHMARK(BM_GlobalFitSixScanRates)->Arg(1)->Arg(6)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_GlobalFitSixConcentrationsEc(benchmark::State& bs) {
  // Six concentrations of an EC couple, B going on at 1e3/s, at 0.2 V/s: curves of
  // equal cost, each some milliseconds (the chemistry asks for many more time steps).
  FitBench b;
  Model& m = b.app->model;
  m.mech.nspecies = 3;
  m.mech.D[2] = 1e-5f;
  m.mech.nchem = 1;
  m.mech.chem[0] = ChemicalReaction{2, 0, 3, 0, 1e3, 0};
  for (double c : {0.5, 1.0, 1.5, 2.0, 2.5, 3.0}) {
    m.conc[0] = c;
    b.add_curve(0.2);
  }
  m.conc[0] = 1;
  b.set.threads = static_cast<int>(bs.range(0));
  b.app->fit_threads = b.set.threads;
  double simulations = 0;
  for (auto _ : bs) {
    b.start();
    run_set_fit(*b.app, b.set, 0, nullptr);
    simulations = static_cast<double>(b.set.history.size() * b.set.curves.size());
  }
  report(bs, simulations);
}
BENCHMARK(BM_GlobalFitSixConcentrationsEc)->Arg(1)->Arg(6)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_FitStarts(benchmark::State& bs) {
  FitBench b;
  b.add_curve(0.2);
  Model& m = b.app->model;
  m.curves = b.set.curves[0].model->curves;
  m.ranges = b.set.curves[0].model->ranges;
  b.app->fit_starts = static_cast<int>(bs.range(0));
  b.app->fit_threads = static_cast<int>(bs.range(1));
  for (auto _ : bs) {
    b.start();
    run_fit(*b.app, 0, nullptr);
  }
}
// Args: starts, threads. One start against four on four threads: the starts run at
// once, and a thread whose start has ended simulates rows the others offer, so the
// four take less than the time of their slowest alone. On sixteen, the threads beyond
// one per start simulate offered rows from the first cycle on. Wall-clock time.
BENCHMARK(BM_FitStarts)
    ->Args({1, 1})
    ->Args({1, 4})
    ->Args({4, 4})
    ->Args({4, 1})
    ->Args({4, 16})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_FitsAtOnce(benchmark::State& bs) {
  // The machine's own answer for several threads of this work: as many one-start fits
  // of BM_FitStarts as threads, each alone on a thread of its own, all at once. A
  // figure of BM_FitStarts with several starts is judged against this one.
  const int threads = static_cast<int>(bs.range(0));
  std::vector<std::unique_ptr<FitBench>> benches;
  for (int t = 0; t < threads; ++t) {
    benches.push_back(std::make_unique<FitBench>());
    FitBench& b = *benches.back();
    b.add_curve(0.2);
    Model& m = b.app->model;
    m.curves = b.set.curves[0].model->curves;
    m.ranges = b.set.curves[0].model->ranges;
    b.app->fit_threads = 1;
  }
  for (auto _ : bs) {
    std::vector<std::thread> fits;
    for (auto& b : benches) {
      fits.emplace_back([&b] {
        b->start();
        run_fit(*b->app, 0, nullptr);
      });
    }
    for (std::thread& t : fits) t.join();
  }
}
// Arg: threads, each with a fit of its own. Wall-clock time.
BENCHMARK(BM_FitsAtOnce)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zan
