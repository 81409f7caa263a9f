// The cost of showing the graphics screen in a terminal: rendering it as braille
// cells or as a sixel image, and the cost that a live plot pays per change with the
// terminal presenter attached (the throttled redraws included). The presenter cases
// need a terminal: run the benchmark in one (they are skipped otherwise).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "app/app.h"
#include "platform/graphics.h"
#include "platform/graphics_render.h"
#include "platform/platform.h"
#include "platform/terminal_presenter.h"
#include "platform/text_overlay.h"
#include "tests/engine/sim_fixture.h"

namespace zan {
namespace {

// A plot-like screen: a frame and a damped wave of 4000 segments.
void draw_plot(Graphics& g) {
  g.set_color(kWhite);
  g.line(50, 20, 50, 450);
  g.line(50, 450, 630, 450);
  g.set_color(kYellow);
  int px = 50, py = 235;
  for (int i = 0; i < 4000; ++i) {
    int x = 50 + i * 580 / 4000;
    int y = static_cast<int>(235 - 200 * std::sin(i / 300.0) * std::exp(-i / 3000.0));
    g.line(px, py, x, y);
    px = x;
    py = y;
  }
}

void BM_RenderBraille(benchmark::State& state) {
  auto g = std::make_unique<Graphics>();
  draw_plot(*g);
  for (auto _ : state) benchmark::DoNotOptimize(render_braille(*g, 80, 30));
}
BENCHMARK(BM_RenderBraille)->Unit(benchmark::kMicrosecond);

// The plot's frame text: seven x labels, six y labels, the two titles and a line of
// fit messages, as draw_frame and the fit write them.
void draw_labels(Graphics& g) {
  g.set_color(kWhite);
  for (int k = 0; k < 7; ++k) g.out_text_xy(80 + k * 86, 439, k % 2 ? "-600" : "+300");
  for (int k = 0; k < 6; ++k) g.out_text_xy(22, 10 + k * 86, "+4.00");
  g.out_text_xy(320, 455, "E  (mV)");
  g.move_to(0, 8);
  g.out_text("[12] New point; ");
  g.out_text("contraction  0.5");
  g.set_text_direction(TextDirection::Vertical);
  g.out_text_xy(9, 167, "I x 10-7 (A)");
  g.set_text_direction(TextDirection::Horizontal);
}

// The braille picture with the text taken out and laid out as characters, at the
// size of an 80 x 30 window (compare BM_RenderBraille).
void BM_RenderBrailleWithText(benchmark::State& state) {
  auto g = std::make_unique<Graphics>();
  draw_plot(*g);
  draw_labels(*g);
  BraillePlace place;
  place.cols = place.window_cols = 80;
  place.rows = place.window_rows = 30;
  for (auto _ : state) benchmark::DoNotOptimize(render_text_overlay(*g, place));
}
BENCHMARK(BM_RenderBrailleWithText)->Unit(benchmark::kMicrosecond);

void BM_RenderSixel(benchmark::State& state) {
  auto g = std::make_unique<Graphics>();
  draw_plot(*g);
  size_t bytes = 0;
  for (auto _ : state) {
    std::string s = render_sixel(*g, 640, 480);
    bytes = s.size();
    benchmark::DoNotOptimize(s);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderSixel)->Unit(benchmark::kMicrosecond);

// With argument 1 the terminal presenter shows the platform; false (the case
// skipped) when there is no terminal to show it on.
bool attach_terminal_if_asked(benchmark::State& state, Platform& p, std::unique_ptr<Presenter>& t) {
  if (!state.range(0)) return true;
  t = make_terminal_presenter(p);
  if (!t) {
    state.SkipWithError("no terminal");
    return false;
  }
  p.attach(t.get());
  return true;
}

// One plotted segment of a live plot, with or without the terminal presenter.
void BM_LiveSegment(benchmark::State& state) {
  auto p = std::make_unique<Platform>();
  std::unique_ptr<Presenter> t;
  if (!attach_terminal_if_asked(state, *p, t)) return;
  p->graphics.enter();
  draw_plot(p->graphics);
  int i = 0;
  for (auto _ : state) {
    int x = 50 + (i % 4000) * 580 / 4000;
    p->graphics.set_color(i / 4000 % 15 + 1);
    p->graphics.line(x, 100, x + 1, 300);
    ++i;
  }
  if (t) t->finish();
}
BENCHMARK(BM_LiveSegment)->Arg(0)->Arg(1)->MinTime(3.0);

std::unique_ptr<Presenter> graphics_presenter(benchmark::State& state, Platform& p) {
  auto t = make_terminal_presenter(p);
  if (!t) {
    state.SkipWithError("no terminal");
    return t;
  }
  p.attach(t.get());
  p.graphics.enter();
  draw_plot(p.graphics);
  return t;
}

// What the presenter itself adds per change of the screen, throttled redraws included.
void BM_GraphicsChanged(benchmark::State& state) {
  auto p = std::make_unique<Platform>();
  auto t = graphics_presenter(state, *p);
  if (!t) return;
  for (auto _ : state) t->on_graphics_changed();
  t->finish();
}
BENCHMARK(BM_GraphicsChanged)->MinTime(3.0);

// One full redraw, as before a wait for a key: render and send to the terminal.
void BM_GraphicsRedraw(benchmark::State& state) {
  auto p = std::make_unique<Platform>();
  auto t = graphics_presenter(state, *p);
  if (!t) return;
  int i = 0;
  for (auto _ : state) {
    p->graphics.put_pixel(100 + i % 400, 200, 15);  // something new to show
    ++i;
    t->before_key_wait();
  }
  t->finish();
}
BENCHMARK(BM_GraphicsRedraw)->Unit(benchmark::kMicrosecond);

// A whole simulation of the bundled example (a reversible CV, 1001 points, here with
// 10000 time steps per point, so that a run lasts half a second and the throttled
// redraws happen as in a slow run) drawn
// live, as in simulation mode: with the plot only (0) and with the terminal
// presenter showing it (1), its throttled braille redraws with the text overlay
// included. Run in a terminal; the ratio of the two is the live plot's overhead.
void BM_LiveSimulation(benchmark::State& state) {
  auto p = std::make_unique<Platform>();
  std::unique_ptr<Presenter> t;
  if (!attach_terminal_if_asked(state, *p, t)) return;
  auto app = std::make_unique<App>(*p);
  Model& m = app->model;
  m = std::make_unique<test::SimFixture>()->model;  // the reversible couple
  m.mode = FileKind::Mechanism;                     // simulation mode: every new point is drawn
  m.par.NP = count_points_rounding_times(m.par);
  m.par.NI = 10000;
  PlotContext pc = app->plot_context();
  init_graphics(pc);
  for (auto _ : state) {
    app->gfx.enter();
    plot_curve(pc, 0, m.curves.isim, 62);
    draw_frame(pc);
    auto copy = copy_mechanism(m.mech, "bench");
    app->simulate(copy.get(), &pc);
  }
  if (t) t->finish();
}
BENCHMARK(BM_LiveSimulation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
}  // namespace zan
