#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "plot/frame_layout.h"
#include "tests/plot/plot_fixture.h"

namespace zan {
namespace {

// The plot colours as the 16-colour screen shows them: PLOT_MEASURED (58) light green,
// PLOT_SIMULATED (62) yellow, PLOT_LIVE (59) light cyan; an SWV's forward and reverse
// currents light red and light blue, red and blue.

// The pixels of one column strictly inside the box, as (row, colour) pairs.
std::vector<std::pair<int, int>> column_pixels(const Graphics& g, const PlotScale& s, int x) {
  std::vector<std::pair<int, int>> out;
  for (int y = s.top + 1; y < s.top + s.height; ++y)
    if (g.get_pixel(x, y) != 0) out.push_back({y, g.get_pixel(x, y)});
  return out;
}

TEST_F(PlotTest, XRangeFollowsTheProgramme) {
  struct Case {
    Technique t;
    int16_t ip, fp, v1, v2, segments;
    float t1, t2;
    float lo, hi;
  } cases[] = {
      {Technique::CV, 0, -500, 200, POTENTIAL_PASS, 2, 0, 0, -500, 200},
      {Technique::CV, 0, -500, 200, 400, 3, 0, 0, -500, 400},
      {Technique::SWV, 100, -300, -900, -1200, 1, 0, 0, -300, 100},  // one leg: no vertex
      {Technique::SDC, -100, -100, -600, 0, 2, 0, 0, -600, -100},
      {Technique::CA, 0, 0, -500, 0, 2, 1.0f, 0.5f, -0.1f, 1.5f},
      {Technique::CA, 0, 0, -500, 0, 2, 1.0f, TIME_PASS, -0.1f, 1.0f},
  };
  for (const auto& c : cases) {
    par.technique = c.t;
    par.IP = c.ip;
    par.FP = c.fp;
    par.V1 = c.v1;
    par.V2 = c.v2;
    par.segments = c.segments;
    par.VD = c.t1;
    par.T2 = c.t2;
    gfx->put_pixel(5, 5, 9);
    plot_curve(pc, 0, curves->isim, 58);  // sets the x range only
    EXPECT_EQ(scale.xmin, c.lo) << static_cast<int>(c.t) << " " << c.segments;
    EXPECT_EQ(scale.xmax, c.hi) << static_cast<int>(c.t) << " " << c.segments;
    EXPECT_EQ(gfx->get_pixel(5, 5), 9);  // nothing drawn, no frame
  }
}

TEST_F(PlotTest, FlatProgrammeGetsAUsableRange) {
  par.technique = Technique::CV;
  par.segments = 1;
  par.IP = par.FP = -200;
  curves->epot[0] = -200;
  curves->isim[0] = 1e-7f;
  plot_curve(pc, 1, curves->isim, 58);
  EXPECT_EQ(scale.xmin, -250.0f);
  EXPECT_EQ(scale.xmax, -150.0f);
  EXPECT_EQ(x_to_screen(pc, -200), 351);  // the one potential in the middle
  EXPECT_EQ(gfx->get_pixel(351, y_to_screen(pc, 1e-7f)), kLightGreen);

  // CA with T1 not set: no time after the step, -0.1 .. 0.1 s.
  par.technique = Technique::CA;
  par.VD = TIME_PASS;
  par.T2 = TIME_PASS;
  plot_curve(pc, 0, curves->isim, 58);
  EXPECT_EQ(scale.xmin, -0.1f);
  EXPECT_EQ(scale.xmax, 0.1f);
}

TEST_F(PlotTest, AutomaticScalingDoublesFromOneNanoampere) {
  par.IP = 0;
  par.FP = -500;
  par.segments = 1;
  const float values[] = {0, -1e-7f, 3e-6f, 1e-6f, 2e-7f};
  for (int i = 0; i < 5; ++i) curves->epot[i] = static_cast<int16_t>(-100 * i);
  plot_curve(pc, 5, values, 58);
  EXPECT_EQ(scale.ymax, std::ldexp(1e-9f, 12));
  EXPECT_EQ(scale.ymin, -std::ldexp(1e-9f, 7));
  EXPECT_FLOAT_EQ(scale.yspan, scale.ymax - scale.ymin);  // the frame was redrawn
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(gfx->get_pixel(x_to_screen(pc, curves->epot[i]), y_to_screen(pc, values[i])), kLightGreen) << i;
}

TEST_F(PlotTest, ValuesThatAreNotFiniteNeitherScaleNorDraw) {
  par.IP = 0;
  par.FP = -500;
  par.segments = 1;
  const float inf = std::numeric_limits<float>::infinity();
  const float values[] = {std::nanf(""), inf, -inf, 5e-7f, 1e38f};
  for (int i = 0; i < 5; ++i) curves->epot[i] = static_cast<int16_t>(-100 * i);
  plot_curve(pc, 4, values, 58);
  EXPECT_EQ(scale.ymax, std::ldexp(1e-9f, 9));  // fitted to 5e-7 alone
  EXPECT_EQ(scale.ymin, -1e-9f);
  EXPECT_EQ(lit_inside(kLightGreen), 1);

  // A nonsense current stops the doubling at a finite limit, off the screen.
  plot_curve(pc, 5, values, 58);
  EXPECT_TRUE(std::isfinite(scale.yspan));
  EXPECT_GE(scale.ymax, 1e30f);
  EXPECT_GT(y_ticks(scale).count, 0);
}

TEST_F(PlotTest, ScaledColoursApplySlopeAndIntercept) {
  par.IP = 0;
  par.FP = -500;
  par.segments = 1;
  lin.slope = 2;
  lin.intcp = 1e-6f;
  curves->epot[0] = -250;
  curves->isim[0] = 1e-6f;
  plot_curve(pc, 0, curves->isim, 62);  // x range -500 .. 0 mV
  scale.ymin = -1e-5f;
  scale.ymax = 1e-5f;
  draw_frame(pc);
  int column = x_to_screen(pc, -250);
  EXPECT_EQ(column, 351);
  plot_curve(pc, 1, curves->isim, 62);
  EXPECT_EQ(scale.ymax, 1e-5f);  // the range stays
  EXPECT_EQ(column_pixels(*gfx, scale, column),
            (std::vector<std::pair<int, int>>{{y_to_screen(pc, 3e-6f), kYellow}}));

  plot_curve(pc, 1, curves->isim, 58);  // unscaled, in a range fitted to 1e-6
  EXPECT_EQ(column_pixels(*gfx, scale, column),
            (std::vector<std::pair<int, int>>{{y_to_screen(pc, 1e-6f), kLightGreen}}));
}

TEST_F(PlotTest, SquareWavePairSharesOneColumn) {
  par.technique = Technique::SWV;
  par.IP = 0;
  par.FP = -200;
  par.segments = 1;
  // Point 0 is the rest point before the pairs and is not drawn.
  curves->epot[0] = 0;
  curves->epot[1] = -101;
  curves->epot[2] = -130;
  const float values[] = {9e-6f, 5e-6f, 2e-6f};
  plot_curve(pc, 3, values, 58);
  EXPECT_EQ(scale.ymax, std::ldexp(1e-9f, 13));  // fitted to 5e-6 (9e-6 is not part)
  // The integer sum -231 is halved as a real: -115.5 mV, not -115.
  int column = x_to_screen(pc, -115.5f);
  ASSERT_NE(column, x_to_screen(pc, -115.0f));
  // Forward (point 1) light red, reverse (point 2) light blue, their difference in
  // the curve's own colour.
  std::vector<std::pair<int, int>> expected = {
      {y_to_screen(pc, 5e-6f), kLightRed},
      {y_to_screen(pc, 3e-6f), kLightGreen},  // forward - reverse
      {y_to_screen(pc, 2e-6f), kLightBlue},
  };
  EXPECT_EQ(column_pixels(*gfx, scale, column), expected);
  EXPECT_EQ(lit_inside(kLightGreen), 1);

  // The key: in the row above the plot, at the right, each word in its current's
  // colour.
  std::vector<std::pair<std::string, int>> key;
  int y = -1, x_end = 0;
  for (const ScreenText& t : gfx->texts()) {
    if (t.y != kTitleRow || t.x < scale.left) continue;  // the labels and the y title
    key.push_back({t.text, t.color});
    if (y >= 0) {
      EXPECT_EQ(t.y, y);
    }
    y = t.y;
    x_end = t.x + t.width();
  }
  EXPECT_EQ(key, (std::vector<std::pair<std::string, int>>{
                     {"forward", kLightRed}, {"reverse", kLightBlue}, {"net", kLightGreen}}));
  EXPECT_EQ(x_end, 640);

  // A simulated curve over it: the dark shades, the scaled net in yellow, and its own
  // key left of the first.
  size_t texts = gfx->texts().size();
  plot_curve(pc, 3, values, 62);
  expected = {
      {y_to_screen(pc, 5e-6f), kRed},
      {y_to_screen(pc, 3e-6f), kYellow},
      {y_to_screen(pc, 2e-6f), kBlue},
  };
  EXPECT_EQ(column_pixels(*gfx, scale, column), expected);
  std::vector<std::pair<std::string, int>> second;
  int second_end = 0;
  for (size_t k = texts; k < gfx->texts().size(); ++k) {
    const ScreenText& t = gfx->texts()[k];
    EXPECT_EQ(t.y, kTitleRow);
    second.push_back({t.text, t.color});
    second_end = t.x + t.width();
  }
  EXPECT_EQ(second, (std::vector<std::pair<std::string, int>>{
                        {"simulated:", kYellow}, {"forward", kRed}, {"reverse", kBlue}, {"net", kYellow}}));
  EXPECT_LT(second_end, 640 - gfx->text_width("forward reverse net"));
}

// SWV currents are lines from pair to pair, each in its colour; a line that leaves the
// frame is cut at its edge, and so is any point of a scaled curve beyond it.
TEST_F(PlotTest, SquareWaveCurrentsAreLinesAndCurvesStayInsideTheFrame) {
  par.technique = Technique::SWV;
  par.IP = 0;
  par.FP = -200;
  par.segments = 1;
  const int16_t epot[] = {0, -20, -40, -120, -140};
  const float values[] = {0, 2e-6f, 1e-6f, 2e-6f, 1e-6f};
  for (int i = 0; i < 5; ++i) curves->epot[i] = epot[i];
  plot_curve(pc, 5, values, 58);
  // The net current (1 uA) as a level line from the column of pair (1, 2) to that of
  // pair (3, 4): every column between lit at one row.
  // (The larger potential on the left.)
  const int to = x_to_screen(pc, -30.0f), from = x_to_screen(pc, -130.0f), row = y_to_screen(pc, 1e-6f);
  ASSERT_GT(from, to + 10);
  for (int x = to; x <= from; ++x) EXPECT_EQ(gfx->get_pixel(x, row), kLightGreen) << x;

  // A simulation whose forward current leaves the range (2 uA): nothing lit outside
  // the frame.
  lin.slope = 1;
  lin.intcp = 0;
  const float over[] = {0, 1e-6f, 0, 40e-6f, -40e-6f};
  plot_curve(pc, 5, over, 62);
  const int top = scale.top, bottom = scale.top + scale.height;
  for (int y = 0; y < 480; ++y) {
    for (int x = scale.left; x < 640; ++x) {
      if ((y >= top && y <= bottom) || (y >= kTitleRow && y < kTitleRow + 8)) continue;  // or the key
      const int p = gfx->get_pixel(x, y);
      EXPECT_TRUE(p != kRed && p != kBlue) << x << "," << y;
    }
  }
  // The forward line runs up out of the top: cut there, on the top edge.
  bool on_top = false;
  for (int x = to; x <= from; ++x) on_top = on_top || gfx->get_pixel(x, top) == kRed;
  EXPECT_TRUE(on_top);

  // A CV point drawn scaled below the frame is not drawn at all.
  par.technique = Technique::CV;
  par.IP = 0;
  par.FP = -500;
  curves->epot[0] = -250;
  const float below[] = {-1e-3f};
  lin.slope = 1;
  plot_curve(pc, 1, below, 62);
  for (int y = bottom + 1; y < 480; ++y)
    for (int x = scale.left; x < 640; ++x) EXPECT_NE(gfx->get_pixel(x, y), kYellow) << x << "," << y;
}

TEST_F(PlotTest, ChronoamperometryPointsRunWithTime) {
  par.technique = Technique::CA;
  par.VD = 1.0f;
  par.T2 = TIME_PASS;
  par.ST = 0.01;
  for (int i = 10; i < 110; ++i) curves->isim[i] = 1e-7f;  // ten rest points of 0 first
  plot_curve(pc, 110, curves->isim, 58);
  int row = y_to_screen(pc, 1e-7f), zero = y_to_screen(pc, 0);
  // The first current after the step (point 10) is one ST after it, as the curve
  // files say. The ten rest points before it (point 9 the step's instant, on the tick
  // for 0; point 0 at -0.09 s) are the layout's lead-in, no measurement: not drawn.
  const int tick0 = x_tick_column(scale, 639, 0.0, true);
  EXPECT_NE(gfx->get_pixel(tick0, zero), kLightGreen);
  EXPECT_EQ(gfx->get_pixel(tick0, row), 0);
  EXPECT_EQ(gfx->get_pixel(x_tick_column(scale, 639, 0.01, true), row), kLightGreen);
  EXPECT_EQ(ca_time(9, 0.01), 0.0);
  EXPECT_DOUBLE_EQ(ca_time(10, 0.01), 0.01);
  EXPECT_NE(gfx->get_pixel(x_tick_column(scale, 639, -0.09, true), zero), kLightGreen);
  EXPECT_NE(gfx->get_pixel(64, zero), kLightGreen);
  // Point 109 is T1 = 1 s after the step: the right edge.
  EXPECT_EQ(gfx->get_pixel(639, row), kLightGreen);
}

TEST_F(PlotTest, NewPointInsideTheRangeDrawsOnePixel) {
  par.IP = 0;
  par.FP = -500;
  par.segments = 1;
  plot_curve(pc, 0, curves->isim, 62);
  draw_frame(pc);
  lin.slope = 2;
  for (int i = 0; i < 3; ++i) {
    curves->epot[i] = static_cast<int16_t>(-10 * i);
    curves->isim[i] = 1e-7f * static_cast<float>(i);
  }
  PlotScale before_scale = scale;
  std::vector<uint8_t> before = screen();
  plot_new_point(pc, 3, 59);
  std::vector<uint8_t> after = screen();
  int changed = 0;
  for (size_t p = 0; p < before.size(); ++p) changed += before[p] != after[p];
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(gfx->get_pixel(x_to_screen(pc, -20), y_to_screen(pc, 4e-7f)), kLightCyan);
  EXPECT_EQ(scale.ymin, before_scale.ymin);
  EXPECT_EQ(scale.ymax, before_scale.ymax);
}

TEST_F(PlotTest, NewPointOutsideWidensAndRedrawsEveryPoint) {
  par.IP = 0;
  par.FP = -500;
  par.segments = 1;
  plot_curve(pc, 0, curves->isim, 62);
  draw_frame(pc);  // y range +/-1e-6
  const float values[] = {1e-7f, -3e-7f, 6e-7f, 2e-7f, 5e-6f};
  for (int i = 0; i < 5; ++i) {
    curves->epot[i] = static_cast<int16_t>(-50 - 100 * i);
    curves->isim[i] = values[i];
  }
  plot_new_point(pc, 5, 59);
  EXPECT_EQ(scale.ymax, 8e-6f);  // doubled three times
  EXPECT_EQ(scale.ymin, -1e-6f);

  // The same as a fresh frame in the new range with the five points on it.
  Graphics fresh;
  fresh.init();
  PlotScale fresh_scale = scale;
  PlotContext fpc = pc;
  fpc.gfx = &fresh;
  fpc.scale = &fresh_scale;
  draw_frame(fpc);
  for (int i = 0; i < 5; ++i) fresh.put_pixel(x_to_screen(fpc, curves->epot[i]), y_to_screen(fpc, values[i]), 59);
  EXPECT_EQ(screen(), std::vector<uint8_t>(fresh.pixels(), fresh.pixels() + Graphics::kWidth * Graphics::kHeight));
  EXPECT_EQ(lit_inside(kLightCyan), 5);
}

TEST_F(PlotTest, NewSquareWavePairDrawsItsDifference) {
  par.technique = Technique::SWV;
  par.IP = 0;
  par.FP = -200;
  par.segments = 1;
  plot_curve(pc, 0, curves->isim, 62);
  draw_frame(pc);
  const int16_t epot[] = {-100, -130, -70, -132, -72};
  const float isim[] = {0, 4e-7f, 1e-7f, 5e-7f, 2e-7f};
  for (int i = 0; i < 5; ++i) {
    curves->epot[i] = epot[i];
    curves->isim[i] = isim[i];
  }
  plot_new_point(pc, 5, 59);  // pair (3, 4), joined to pair (1, 2)
  int column = x_to_screen(pc, -102.0f), first = x_to_screen(pc, -100.0f);
  EXPECT_EQ(column_pixels(*gfx, scale, column),
            (std::vector<std::pair<int, int>>{{y_to_screen(pc, 3e-7f), kLightCyan}}));
  // The two differences are equal: a level line over the columns between them.
  EXPECT_EQ(lit_inside(kLightCyan), std::abs(column - first) + 1);

  // Outside: the frame again with the line of the differences of the pairs (1, 2)
  // and (3, 4), from one end to the other and no further.
  curves->isim[4] = -2e-6f;
  plot_new_point(pc, 5, 59);
  EXPECT_EQ(scale.ymax, 4e-6f);
  EXPECT_EQ(gfx->get_pixel(first, y_to_screen(pc, 3e-7f)), kLightCyan);
  EXPECT_EQ(gfx->get_pixel(column, y_to_screen(pc, 2.5e-6f)), kLightCyan);
  for (int y = scale.top + 1; y < scale.top + scale.height; ++y) {
    for (int x = scale.left + 1; x < 639; ++x) {
      if (gfx->get_pixel(x, y) != kLightCyan) continue;
      EXPECT_TRUE(x >= std::min(first, column) && x <= std::max(first, column)) << x;
      EXPECT_TRUE(y >= y_to_screen(pc, 2.5e-6f) && y <= y_to_screen(pc, 3e-7f)) << y;
    }
  }
}

TEST_F(PlotTest, CountsOutsideTheArraysDrawNothingPastThem) {
  par.IP = 0;
  par.FP = -500;
  par.segments = 1;
  plot_curve(pc, -3, curves->isim, 58);
  EXPECT_EQ(lit_inside(kLightGreen), 0);
  plot_new_point(pc, 0, 59);
  par.technique = Technique::SWV;
  plot_new_point(pc, 1, 59);  // half a pair
  EXPECT_EQ(lit_inside(kLightCyan), 0);
  // A count past the arrays is held to them (a sanitizer build would catch a read).
  curves->isim[MAX_POINTS] = 7e-7f;
  plot_curve(pc, INT16_MAX, curves->isim, 58);
  EXPECT_EQ(scale.ymax, std::ldexp(1e-9f, 10));
}

// A stored later cycle starts at point 1: point 0 holds the first cycle's start and is
// drawn neither in the final plot nor live, and does not size the y range.
TEST_F(PlotTest, ALaterCycleIsDrawnFromPoint1) {
  par.IP = 0;
  par.FP = -500;
  par.segments = 1;
  par.NC = 2;
  par.SC = 2;
  for (int i = 0; i < 5; ++i) {
    curves->epot[i] = static_cast<int16_t>(-100 * i);
    curves->isim[i] = 1e-7f * static_cast<float>(i);
  }
  curves->isim[0] = 3.7e-4f;  // the first cycle's charging spike
  plot_curve(pc, 5, curves->isim, 58);
  EXPECT_EQ(scale.ymax, 1e-9f * 512);  // doubled from 1 nA to hold 4e-7 A, not 0.37 mA
  EXPECT_EQ(lit_inside(kLightGreen), 4);
  EXPECT_NE(gfx->get_pixel(x_to_screen(pc, 0), y_to_screen(pc, 0)), kLightGreen);

  std::vector<uint8_t> before = screen();
  plot_new_point(pc, 1, 59);  // point 0 stored: nothing to draw
  EXPECT_EQ(screen(), before);
  plot_new_point(pc, 2, 59);
  EXPECT_EQ(lit_inside(kLightCyan), 1);
}

}  // namespace
}  // namespace zan
