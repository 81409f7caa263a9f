// Whole simulations in best-fit mode (nothing draws), as the fit and the analysis
// series run them. Each reports the time per box update: species x boxes (NS + 1) x
// time steps of the run.
#include <benchmark/benchmark.h>

#include "tests/engine/sim_fixture.h"

namespace zan {
namespace {

using test::SimFixture;

// Runs the experiment of the fixture (the reversible couple A + e <=> B unless
// changed) once per iteration; one run lasts `periods` times NI time steps.
void run_experiment(benchmark::State& bs, SimFixture& e, double periods) {
  e.model.par.NP = count_points(e.model.par);
  for (auto _ : bs) e.simulate();
  const double time_steps = periods * e.model.par.NI;
  const double updates = e.model.mech.nspecies * (e.state.NS + 1) * time_steps;
  bs.counters["points"] = e.model.par.NP;
  bs.counters["NI"] = e.model.par.NI;
  bs.counters["NS"] = e.state.NS;
  bs.counters["box_update"] = benchmark::Counter(
      updates, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ReversibleCv(benchmark::State& bs) {
  // The default CV: 0 -> -1000 -> 0 mV at 0.2 V/s, 1001 points of NI time steps.
  SimFixture e;
  run_experiment(bs, e, 1001);
}
BENCHMARK(BM_ReversibleCv)->Unit(benchmark::kMillisecond);

void BM_CatalyticCv(benchmark::State& bs) {
  // EC': B -> A at 1000 1/s regenerates the starting species.
  SimFixture e;
  e.model.mech.nchem = 1;
  e.model.mech.chem[0] = ChemicalReaction{2, 0, 1, 0, 1000.0, 0};
  run_experiment(bs, e, 1001);
}
BENCHMARK(BM_CatalyticCv)->Unit(benchmark::kMillisecond);

void BM_SquareWave2000(benchmark::State& bs) {
  // 0 -> -1000 mV in 1 mV steps at 60 Hz: 3 + 2 x 1000 points; a period of NI time
  // steps per potential step, two before the first one.
  SimFixture e;
  ExperimentParameters& p = e.model.par;
  p.technique = Technique::SWV;
  p.segments = 1;
  p.SI = 1;
  p.FP = -1000;
  p.ST = 1.0 / 60;
  run_experiment(bs, e, 1000 + 2);
}
BENCHMARK(BM_SquareWave2000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zan
