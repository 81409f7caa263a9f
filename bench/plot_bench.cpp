// The cost of drawing a full curve of 4000 points: with colour 58 the y range is
// fitted and the frame redrawn (the screen cleared) first; with colour 62 only the
// points are drawn. And the cost of one live point that stays inside the range.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "base/limits.h"
#include "model/curves.h"
#include "model/experiment.h"
#include "platform/graphics.h"
#include "plot/plot.h"

namespace zan {
namespace {

struct PlotBench {
  std::unique_ptr<Graphics> gfx = std::make_unique<Graphics>();
  std::unique_ptr<CurveBuffers> curves = std::make_unique<CurveBuffers>();
  PlotScale scale;
  ExperimentParameters par;
  LinearScale lin;
  PlotContext pc;

  explicit PlotBench(Technique t) {
    pc = PlotContext{gfx.get(), &scale, &par, curves.get(), &lin};
    par.technique = t;
    par.IP = 0;
    par.V1 = -1000;
    par.FP = 0;
    par.segments = 2;
    gfx->init();
    // A CV-like wave of 4000 points: out to -1000 mV and back in 0.5 mV steps.
    for (int i = 0; i < MAX_POINTS; ++i) {
      int half = MAX_POINTS / 2;
      curves->epot[i] = static_cast<int16_t>(i < half ? -i / 2 : -(MAX_POINTS - i) / 2);
      double x = (curves->epot[i] + 500) / 25.7;
      curves->isim[i] = static_cast<float>((i < half ? 3e-6 : -2.4e-6) / std::cosh(x));
    }
    init_graphics(pc);
  }
};

void BM_PlotCurveAutoScale(benchmark::State& state) {
  PlotBench b(static_cast<Technique>(state.range(0)));
  for (auto _ : state) {
    plot_curve(b.pc, MAX_POINTS, b.curves->isim, 58);
    benchmark::DoNotOptimize(b.gfx->pixels()[1000]);
  }
  state.SetItemsProcessed(state.iterations() * MAX_POINTS);
}
BENCHMARK(BM_PlotCurveAutoScale)->Arg(0)->Arg(1)->ArgName("technique");  // CV, SWV

void BM_PlotCurvePointsOnly(benchmark::State& state) {
  PlotBench b(Technique::CV);
  plot_curve(b.pc, MAX_POINTS, b.curves->isim, 58);
  for (auto _ : state) {
    plot_curve(b.pc, MAX_POINTS, b.curves->isim, 62);
    benchmark::DoNotOptimize(b.gfx->pixels()[1000]);
  }
  state.SetItemsProcessed(state.iterations() * MAX_POINTS);
}
BENCHMARK(BM_PlotCurvePointsOnly);

void BM_PlotNewPointInside(benchmark::State& state) {
  PlotBench b(Technique::CV);
  plot_curve(b.pc, MAX_POINTS, b.curves->isim, 58);
  for (auto _ : state) plot_new_point(b.pc, MAX_POINTS, 59);
}
BENCHMARK(BM_PlotNewPointInside);

}  // namespace
}  // namespace zan
