#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "plot/frame_layout.h"
#include "plot/tick_step.h"
#include "tests/plot/plot_fixture.h"

namespace zan {
namespace {

constexpr int kWhite = 15;  // the drawing colour the frame is drawn in by default

std::vector<std::string> x_labels(const AxisTicks& t, bool ca) {
  std::vector<std::string> out;
  for (int k = 0; k < t.count; ++k) out.push_back(x_label(t.value[k], ca));
  return out;
}

TEST(TickStep, MantissaOfOneDecimalRoundedUp) {
  struct Case { double span; int n; Axis axis; double step; int exponent; } cases[] = {
      {2000, 8, Axis::X, 300, 3},
      {800, 8, Axis::X, 100, 2},     // the mantissa is exactly 1
      {1600, 8, Axis::X, 200, 3},    // log10/pow noise must not round 2 up to 3
      {400, 8, Axis::X, 50, 2},
      {16, 8, Axis::X, 2, 1},
      {1.1, 8, Axis::X, 0.2, 0},     // CA from -0.1 to 1 s
      {2e-6f, 5, Axis::Y, 4e-7, -7}, // the initial 32-bit range
      {4.224e-6f, 5, Axis::Y, 8.5e-7, -7},
      {5e-6, 5, Axis::Y, 1e-6, -6},  // mantissa exactly 1: [1, 10) keeps it
  };
  for (const auto& c : cases) {
    TickStep t = tick_step(c.span, c.n, c.axis);
    EXPECT_NEAR(t.step, c.step, c.step * 1e-12) << c.span;
    EXPECT_EQ(t.exponent, c.exponent) << c.span;
  }
}

TEST(TickStep, SpanThatIsNoSpanGivesNoTicks) {
  const double inf = std::numeric_limits<double>::infinity();
  for (double span : {0.0, -5.0, std::nan(""), inf})
    EXPECT_EQ(tick_step(span, 8, Axis::X).step, 0) << span;
}

TEST_F(PlotTest, InitialFrameGeometryAndMapping) {
  init_graphics(pc);
  EXPECT_EQ(scale.xmin, -1000.0f);
  EXPECT_EQ(scale.xmax, 1000.0f);
  EXPECT_EQ(scale.ymin, -0.000001f);
  EXPECT_EQ(scale.ymax, 0.000001f);
  EXPECT_EQ(scale.width, 575);
  EXPECT_EQ(scale.height, 431);
  EXPECT_EQ(scale.left, 64);
  EXPECT_EQ(x_to_screen(pc, scale.xmin), 639);  // the largest potential is at the left
  EXPECT_EQ(x_to_screen(pc, scale.xmax), 64);
  EXPECT_EQ(y_to_screen(pc, scale.ymin), 431);
  EXPECT_EQ(y_to_screen(pc, scale.ymax), 0);
  EXPECT_EQ(x_to_screen(pc, 0), 351);  // 639 - floor(287.5 + 0.5)

  // The four edges.
  for (int x = 64; x <= 639; ++x) {
    ASSERT_EQ(gfx->get_pixel(x, 0), kWhite) << x;
    ASSERT_EQ(gfx->get_pixel(x, 431), kWhite) << x;
  }
  for (int y = 0; y <= 431; ++y) {
    ASSERT_EQ(gfx->get_pixel(64, y), kWhite) << y;
    ASSERT_EQ(gfx->get_pixel(639, y), kWhite) << y;
  }
}

TEST_F(PlotTest, InitialTicksLabelsAndTitles) {
  init_graphics(pc);
  AxisTicks xt = x_ticks(scale, false);
  EXPECT_DOUBLE_EQ(xt.step.step, 300);
  EXPECT_EQ(x_labels(xt, false), (std::vector<std::string>{
                                     "-900", "-600", "-300", "  +0", "+300", "+600", "+900"}));
  AxisTicks yt = y_ticks(scale);
  EXPECT_EQ(yt.step.exponent, -7);
  std::vector<std::string> ylabels;
  for (int k = 0; k < yt.count; ++k) ylabels.push_back(y_label(yt.value[k], yt.step.exponent));
  EXPECT_EQ(ylabels, (std::vector<std::string>{"-8.00", "-4.00", "+0.00", "+4.00", "+8.00"}));
  EXPECT_EQ(y_title(yt.step.exponent), "I x 10-7 (A)");
  EXPECT_STREQ(x_title(false), "E  (mV)");
  EXPECT_STREQ(x_title(true), "t (sec)");

  // Inside the box only the tick marks are lit: x ticks rise from the bottom edge
  // (row 431) to row trunc(431 - 431 x 0.024) = 420 at the columns of -900 .. +900;
  // y ticks run from the left edge (64) to trunc(64 + 575 x 0.017) = 73.
  const int columns[] = {610, 524, 438, 351, 265, 179, 93};
  const int rows[] = {388, 302, 215, 129, 43};
  std::set<std::pair<int, int>> expected;
  for (int c : columns)
    for (int y = 420; y < 431; ++y) expected.insert({c, y});
  for (int r : rows)
    for (int x = 65; x <= 73; ++x) expected.insert({x, r});
  std::set<std::pair<int, int>> lit;
  for (int y = 1; y < 431; ++y)
    for (int x = 65; x < 639; ++x)
      if (gfx->get_pixel(x, y) != 0) lit.insert({x, y});
  EXPECT_EQ(lit, expected);
}

// The initial frame drawn by hand at the positions worked out for 640 x 480 with the
// 8 x 8 font. The labels only leave pixels once the font has glyphs; then this also
// checks where every label and title lands.
TEST_F(PlotTest, InitialFrameMatchesItsDrawingByHand) {
  init_graphics(pc);
  auto expected = std::make_unique<Graphics>();
  Graphics& g = *expected;
  g.init();
  g.line(64, 0, 639, 0);
  g.line(639, 0, 639, 431);
  g.line(639, 431, 64, 431);
  g.line(64, 431, 64, 0);
  const int columns[] = {610, 524, 438, 351, 265, 179, 93};
  const char* xlabels[] = {"-900", "-600", "-300", "  +0", "+300", "+600", "+900"};
  for (int k = 0; k < 7; ++k) {
    g.line(columns[k], 431, columns[k], 420);
    g.out_text_xy(columns[k] - 16, 439, xlabels[k]);  // centred, one text row below
  }
  g.out_text_xy(323, 455, "E  (mV)");  // 64 + (575 - 56) / 2, three rows below
  const int rows[] = {388, 302, 215, 129, 43};
  const char* ylabels[] = {"-8.00", "-4.00", "+0.00", "+4.00", "+8.00"};
  for (int k = 0; k < 5; ++k) {
    g.line(64, rows[k], 73, rows[k]);
    g.out_text_xy(64 - 40 - 2, rows[k] - 4, ylabels[k]);
  }
  g.set_text_direction(TextDirection::Vertical);
  g.out_text_xy(9, (431 - 96) / 2, "I x 10-7 (A)");
  EXPECT_EQ(screen(), std::vector<uint8_t>(g.pixels(), g.pixels() + Graphics::kWidth *
                                                                       Graphics::kHeight));
}

TEST_F(PlotTest, FrameIsDrawnInTheCurrentColourOnBlack) {
  gfx->set_bk_color(4);
  gfx->set_color(61);  // light magenta: only the low four bits count
  draw_frame(pc);
  EXPECT_EQ(gfx->get_pixel(64, 0), 13);
  EXPECT_EQ(gfx->get_pixel(300, 200), 0);
}

TEST_F(PlotTest, EightHundredMillivoltsStepInHundreds) {
  scale.xmin = -600;
  scale.xmax = 200;
  draw_frame(pc);
  AxisTicks xt = x_ticks(scale, false);
  EXPECT_DOUBLE_EQ(xt.step.step, 100);
  // Strictly above xmin: -500 first, and xmax itself is a tick (on the left edge).
  EXPECT_EQ(x_labels(xt, false), (std::vector<std::string>{
                                     "-500", "-400", "-300", "-200", "-100", "  +0", "+100",
                                     "+200"}));
  EXPECT_EQ(x_tick_column(scale, 639, 200, false), 64);
}

TEST_F(PlotTest, ChronoamperometryTimeRunsLeftToRight) {
  struct Case { float t_end; double step; std::vector<std::string> labels; } cases[] = {
      {1.0f, 0.2, {"0.000", "0.200", "0.400", "0.600", "0.800", "1.000"}},
      // 0.7 s is 0.69999999 as a 32-bit real and seven steps of 0.1 s a hair more:
      // the last tick is kept.
      {0.7f, 0.1, {"0.000", "0.100", "0.200", "0.300", "0.400", "0.500", "0.600", "0.700"}},
  };
  par.technique = Technique::CA;
  for (const auto& c : cases) {
    scale.xmin = -0.1f;
    scale.xmax = c.t_end;
    draw_frame(pc);
    AxisTicks xt = x_ticks(scale, true);
    EXPECT_DOUBLE_EQ(xt.step.step, c.step);
    EXPECT_EQ(x_labels(xt, true), c.labels);
    int previous = -1;
    for (int k = 0; k < xt.count; ++k) {
      int column = x_tick_column(scale, 639, xt.value[k], true);
      EXPECT_GT(column, previous) << xt.value[k];
      previous = column;
      EXPECT_EQ(gfx->get_pixel(column, 425), kWhite) << column;
    }
    EXPECT_EQ(previous, 639);  // the end time on the right edge
  }
  // With 1 s, time 0 lies one eleventh of the width right of the left edge.
  scale.xmax = 1.0f;
  draw_frame(pc);
  EXPECT_NEAR(x_tick_column(scale, 639, 0.0, true) - scale.left, scale.width / 11.0, 1.0);
}

TEST_F(PlotTest, ExponentBelowTenAndPositiveExponentTitles) {
  EXPECT_EQ(y_title(-10), "I x 10-10 (A)");
  EXPECT_EQ(y_title(0), "I x 10+0 (A)");
  EXPECT_EQ(y_label(0.0, -7), "+0.00");
  EXPECT_EQ(y_label(-2.5e-9, -9), "-2.50");
}

TEST(FrameLabels, NoLabelReadsMinusZero) {
  const struct { std::string label, expected; } cases[] = {
      {y_label(-0.0, -7), "+0.00"},
      {y_label(-1e-12, -7), "+0.00"},  // rounds to zero at two decimals
      {y_label(-1e-9, -7), "-0.01"},
      {x_label(-0.0, false), "  +0"},
      {x_label(-0.4, false), "  +0"},
      {x_label(-0.6, false), "  -1"},
      {x_label(-0.0, true), "0.000"},
      {x_label(-0.0004, true), "0.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.label, c.expected);
}

// The texts of the frame as the screen keeps them, by their first character's place.
std::vector<ScreenText> frame_texts(const Graphics& g) { return g.texts(); }

TEST_F(PlotTest, TheFrameOfALivePlotHasAPlainZero) {
  // A live plot starts at +/-1 nA: the tick at 0 is the product -0 x step.
  scale.ymin = -1e-9f;
  scale.ymax = 1e-9f;
  draw_frame(pc);
  bool zero = false;
  for (const ScreenText& t : frame_texts(*gfx)) {
    EXPECT_NE(t.text, "-0.00");
    zero = zero || t.text == "+0.00";
  }
  EXPECT_TRUE(zero);
}

TEST_F(PlotTest, TheYTitleStaysClearOfSixCharacterLabels) {
  const struct { float ymin, ymax; int title_column; } cases[] = {
      {-1e-6f, 1e-6f, 9},             // five characters: the title where it always was
      {-1.28e-7f, 4.096e-6f, 4},      // "+34.00": two pixels left of the labels
  };
  for (const auto& c : cases) {
    scale.ymin = c.ymin;
    scale.ymax = c.ymax;
    draw_frame(pc);
    int labels_left = 640, title_x = -1, title_right = -1;
    size_t widest = 0;
    for (const ScreenText& t : frame_texts(*gfx)) {
      if (t.vertical) {
        title_x = t.x;
        title_right = t.x + t.width() - 1;
      } else if (t.x < scale.left && t.y < scale.height) {
        labels_left = std::min(labels_left, t.x);
        widest = std::max(widest, t.text.size());
      }
    }
    EXPECT_EQ(title_x, c.title_column) << c.ymax;
    EXPECT_LT(title_right + kTitleGap, labels_left) << c.ymax;
    EXPECT_LE(widest, 6u);
    // No pixel of the title column touches a label pixel's column.
    for (int y = 0; y < 431; ++y) {
      for (int x = title_right + 1; x < labels_left; ++x) EXPECT_EQ(gfx->get_pixel(x, y), 0) << x << "," << y;
    }
  }
}

TEST_F(PlotTest, EveryLabelOfTheFrameIsWholeOnTheScreen) {
  par.technique = Technique::CA;
  const float ends[] = {1.0f, 0.7f, 0.3f};  // each the last tick
  for (float end : ends) {
    scale.xmin = -0.1f;
    scale.xmax = end;
    draw_frame(pc);
    bool last = false;
    for (const ScreenText& t : frame_texts(*gfx)) {
      EXPECT_GE(t.x, 0) << t.text;
      EXPECT_LE(t.x + t.width(), 640) << t.text;
      last = last || t.text == x_label(end, true);
    }
    EXPECT_TRUE(last) << end;
    // The last label ends at the right edge instead of past it.
    EXPECT_EQ(x_label_left(639, 40, 639), 600);
    EXPECT_EQ(x_label_left(300, 40, 639), 280);
    EXPECT_EQ(x_label_left(5, 40, 639), 0);
  }
}

TEST(SettleRange, UsableRangesStayAndOthersGetAWidth) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case { float lo, hi, lo_out, hi_out; bool changed; } cases[] = {
      {-500, 200, -500, 200, false},
      {-200, -200, -250, -150, true},  // a flat potential range: +/-50 mV around it
      {5, -5, -50, 50, true},          // reversed
      {nan, 10, -50, 50, true},
      {-inf, 10, -50, 50, true},
      {-3e38f, 3e38f, -50, 50, true},  // the span overflows a 32-bit real
  };
  for (const auto& c : cases) {
    float lo = c.lo, hi = c.hi;
    EXPECT_EQ(settle_range(lo, hi, kFlatPotentialHalfSpan), c.changed) << c.lo << " " << c.hi;
    EXPECT_EQ(lo, c.lo_out);
    EXPECT_EQ(hi, c.hi_out);
  }
}

TEST_F(PlotTest, UnusableRangesStillGiveAFrameWithTicks) {
  scale.xmin = scale.xmax = 300;
  scale.ymin = scale.ymax = std::numeric_limits<float>::quiet_NaN();
  draw_frame(pc);
  EXPECT_EQ(scale.xmin, 250.0f);
  EXPECT_EQ(scale.xmax, 350.0f);
  EXPECT_EQ(scale.ymin, -1e-9f);
  EXPECT_EQ(scale.ymax, 1e-9f);
  AxisTicks xt = x_ticks(scale, false);
  EXPECT_EQ(x_labels(xt, false),
            (std::vector<std::string>{"+260", "+280", "+300", "+320", "+340"}));
  EXPECT_GT(y_ticks(scale).count, 0);
  EXPECT_EQ(gfx->get_pixel(64, 200), kWhite);
  EXPECT_EQ(gfx->get_pixel(639, 200), kWhite);
}

TEST_F(PlotTest, MappingOfValuesOffTheScreen) {
  draw_frame(pc);
  EXPECT_EQ(y_to_screen(pc, std::numeric_limits<float>::quiet_NaN()), INT16_MIN);
  EXPECT_EQ(y_to_screen(pc, 1e30f), INT16_MIN);  // far above the top
  EXPECT_EQ(y_to_screen(pc, -1e30f), INT16_MAX); // far below the bottom
  EXPECT_EQ(x_to_screen(pc, 1e30f), INT16_MIN);  // far left
  scale.xspan = 0;                               // a stale span: no division fault
  EXPECT_EQ(x_to_screen(pc, scale.xmin), INT16_MIN);
}

}  // namespace
}  // namespace zan
