// Whole simulations in best-fit mode (nothing draws), as the fit and the analysis
// series run them. Each reports the time per box update: species x boxes (NS + 1) x
// time steps of the run.
//
// BM_Floor_* is the yardstick: the diffusion arithmetic of the same run (same
// species, boxes and time steps, every box k >= 1 changed by
// a_k (C[k+1] - C[k]) - b_k (C[k] - C[k-1]) with the coefficients taken from an
// array) written as a plain loop, with nothing else of a time step around it. A
// simulation's time per box update divided by its floor's says how far the whole
// time step is from the arithmetic it cannot avoid.
//
// bench/compare_builds.sh builds this file against an earlier commit as well and runs
// both, so it uses nothing of the engine but the test fixture and do_simul.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "tests/engine/sim_fixture.h"

namespace zan {
namespace {

using test::SimFixture;

// Time steps of one run of the fixture's experiment.
double time_steps(SimFixture& e, double periods) { return periods * e.model.par.NI; }

void report(benchmark::State& bs, SimFixture& e, double periods) {
  const double updates = e.model.mech.nspecies * (e.state.NS + 1) * time_steps(e, periods);
  bs.counters["points"] = e.model.par.NP;
  bs.counters["NI"] = e.model.par.NI;
  bs.counters["NS"] = e.state.NS;
  bs.counters["box_update"] =
      benchmark::Counter(updates, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Runs the experiment of the fixture once per iteration; one run lasts `periods`
// times NI time steps.
void run_experiment(benchmark::State& bs, SimFixture& e, double periods) {
  e.model.par.NP = count_points_rounding_times(e.model.par);
  for (auto _ : bs) e.simulate();
  report(bs, e, periods);
}

// The plain loop of the diffusion arithmetic over the grid of the fixture's run.
void run_floor(benchmark::State& bs, SimFixture& e, double periods) {
  e.set_up();
  const int ns = e.model.mech.nspecies;
  const int NS = e.state.NS;
  const long steps = static_cast<long>(time_steps(e, periods));
  std::vector<double> c(ns * PROFILE_BOXES), a(ns * PROFILE_BOXES), b(ns * PROFILE_BOXES);
  for (int i = 0; i < ns; ++i) {
    for (int k = 0; k < PROFILE_BOXES; ++k) {
      c[i * PROFILE_BOXES + k] = 1.0 / (1 + k);
      a[i * PROFILE_BOXES + k] = 0.45 * std::pow(2.0, -(4.0 * k + 1) / 12);
      b[i * PROFILE_BOXES + k] = 0.45 * std::pow(2.0, -(4.0 * k - 1) / 12);
    }
  }
  double diff[PROFILE_BOXES];
  for (auto _ : bs) {
    for (long s = 0; s < steps; ++s) {
      for (int i = 0; i < ns; ++i) {
        double* row = &c[i * PROFILE_BOXES];
        const double* ra = &a[i * PROFILE_BOXES];
        const double* rb = &b[i * PROFILE_BOXES];
        for (int k = 0; k < NS; ++k) diff[k] = row[k + 1] - row[k];
        row[0] = row[0] + ra[0] * diff[0];
        for (int k = 1; k < NS; ++k) row[k] = row[k] + (ra[k] * diff[k] - rb[k] * diff[k - 1]);
      }
      benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(c.data());
  }
  report(bs, e, periods);
}

// ---- The experiments --------------------------------------------------------------

// The default CV: 0 -> -1000 -> 0 mV at 0.2 V/s, 1001 points of NI time steps, the
// reversible couple A + e <=> B.
void default_cv(SimFixture&) {}

// The default CV sampled as a ramp: the mean of four quarter holds per step.
void ramp_cv(SimFixture& e) { e.model.par.AM = AM_RAMP; }

// The default CV swept linearly: the potential and the electrode rates move at every
// time step (the default NI, that of AM 4/4).
void linear_cv(SimFixture& e) { e.model.par.AM = AM_LINEAR; }

// The linear sweep of couples that share a species, A + e = B (-0.5 V) beside
// A + e = C (-0.7 V): the network's rates and factors at every time step.
void linear_network_cv(SimFixture& e) {
  linear_cv(e);
  Mechanism& m = e.model.mech;
  m.nspecies = 3;
  m.D[2] = 1e-5f;
  m.nredox = 2;
  m.redox[1] = RedoxCouple{1, 3, 1, -700, 1e4, 0.5};
}

// The default CV with an accuracy target of 0.1 %: runs at NI 12, 24 and 48.
void accurate_cv(SimFixture& e) { e.model.par.AC = 0.1f; }

// One reaction r after the reduction, its product C a third species.
void followed_by(SimFixture& e, ChemicalReaction r) {
  Mechanism& m = e.model.mech;
  m.nspecies = 3;
  m.D[2] = 1e-5f;
  m.nchem = 1;
  m.chem[0] = r;
}

// EC: B -> C at 10 1/s after the reduction.
void ec(SimFixture& e) { followed_by(e, ChemicalReaction{2, 0, 3, 0, 10.0, 0}); }

// EC with the chemistry of every box in every time step (Exact).
void ec_exact(SimFixture& e) {
  ec(e);
  e.model.par.AP = ChemApprox::Exact;
}

// Dimerisation after the reduction: B + B -> C at 1e3 1/(mM s), second order.
void dimerisation(SimFixture& e) { followed_by(e, ChemicalReaction{2, 2, 3, 0, 1000.0, 0}); }

// Six species and four first-order reactions after the reduction of A:
// B <=> C, C -> D, D <=> E, E -> F.
void six_species(SimFixture& e) {
  Mechanism& m = e.model.mech;
  m.nspecies = 6;
  for (int i = 2; i < 6; ++i) m.D[i] = 1e-5f;
  m.nchem = 4;
  m.chem[0] = ChemicalReaction{2, 0, 3, 0, 10.0, 1.0};
  m.chem[1] = ChemicalReaction{3, 0, 4, 0, 5.0, 0};
  m.chem[2] = ChemicalReaction{4, 0, 5, 0, 2.0, 0.5};
  m.chem[3] = ChemicalReaction{5, 0, 6, 0, 1.0, 0};
}

// EC': B -> A at 1e4 1/s regenerates the starting species; NI 300 keeps k dt at 1/3.
void catalytic_1e4(SimFixture& e) {
  e.model.mech.nchem = 1;
  e.model.mech.chem[0] = ChemicalReaction{2, 0, 1, 0, 1e4, 0};
}

template <void (*Set)(SimFixture&)>
void BM_Simulation(benchmark::State& bs) {
  auto e = std::make_unique<SimFixture>();
  Set(*e);
  run_experiment(bs, *e, 1001);
}

template <void (*Set)(SimFixture&)>
void BM_Floor(benchmark::State& bs) {
  auto e = std::make_unique<SimFixture>();
  Set(*e);
  e->model.par.NP = count_points_rounding_times(e->model.par);
  run_floor(bs, *e, 1001);
}

BENCHMARK(BM_Simulation<default_cv>)->Name("BM_ReversibleCv")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor<default_cv>)->Name("BM_Floor_ReversibleCv")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Simulation<ramp_cv>)->Name("BM_RampCv")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor<ramp_cv>)->Name("BM_Floor_RampCv")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Simulation<linear_cv>)->Name("BM_LinearCv")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Simulation<linear_network_cv>)->Name("BM_LinearNetworkCv")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Simulation<accurate_cv>)->Name("BM_ReversibleCvAc01")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Simulation<ec>)->Name("BM_EcCv")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor<ec>)->Name("BM_Floor_EcCv")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Simulation<ec_exact>)->Name("BM_EcExactCv")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor<ec_exact>)->Name("BM_Floor_EcExactCv")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Simulation<dimerisation>)->Name("BM_SecondOrderCv")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor<dimerisation>)->Name("BM_Floor_SecondOrderCv")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Simulation<six_species>)->Name("BM_SixSpeciesFourReactions")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor<six_species>)->Name("BM_Floor_SixSpeciesFourReactions")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Simulation<catalytic_1e4>)->Name("BM_CatalyticCv1e4")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor<catalytic_1e4>)->Name("BM_Floor_CatalyticCv1e4")->Unit(benchmark::kMillisecond);

void BM_CatalyticCv(benchmark::State& bs) {
  // EC': B -> A at 1000 1/s regenerates the starting species.
  auto e = std::make_unique<SimFixture>();
  e->model.mech.nchem = 1;
  e->model.mech.chem[0] = ChemicalReaction{2, 0, 1, 0, 1000.0, 0};
  run_experiment(bs, *e, 1001);
}
BENCHMARK(BM_CatalyticCv)->Unit(benchmark::kMillisecond);

void BM_SquareWave2000(benchmark::State& bs) {
  // 0 -> -1000 mV in 1 mV steps at 60 Hz: 3 + 2 x 1000 points; a period of NI time
  // steps per potential step, two before the first one.
  auto e = std::make_unique<SimFixture>();
  ExperimentParameters& p = e->model.par;
  p.technique = Technique::SWV;
  p.segments = 1;
  p.SI = 1;
  p.FP = -1000;
  p.ST = 1.0 / 60;
  run_experiment(bs, *e, 1000 + 2);
}
BENCHMARK(BM_SquareWave2000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zan
