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

// The frame is drawn in kWhite, the graphics screen's default drawing colour.

std::vector<std::string> x_labels(const AxisTicks& t, bool ca) {
  std::vector<std::string> out;
  for (int k = 0; k < t.count; ++k) out.push_back(x_label(t.value[k], t, ca));
  return out;
}

std::vector<std::string> y_labels(const AxisTicks& t, bool iupac = false) {
  std::vector<std::string> out;
  for (int k = 0; k < t.count; ++k) out.push_back(y_label(t.value[k], t, iupac));
  return out;
}

TEST(TickStep, TheSmallestRoundStepThatKeepsTheDivisions) {
  struct Case {
    double span;
    int n;
    double step;
    int exponent, decimals;
  } cases[] = {
      {2000, 8, 250, 2, 0},  // 2.5 x 10^2: whole millivolts
      {1000, 8, 200, 2, 0},  // 125 per division: 200, not the 300 of a one-decimal mantissa
      {800, 8, 100, 2, 0},   // exactly 100
      {1600, 8, 200, 2, 0},  // log10/pow noise must not round 200 up to 250
      {400, 8, 50, 1, 0},
      {16, 8, 2, 0, 0},
      {1.1, 8, 0.2, -1, 1},           // CA from -0.1 to 1 s
      {0.8000000119, 8, 0.1, -1, 1},  // -0.1 .. 0.7 s in 32-bit reals: still 0.1
      {2, 5, 0.5, -1, 1},             // +/-1 uA in uA
      {8.192, 5, 2, 0, 0},
      {10, 4, 2.5, 0, 1},  // 2.5 needs one decimal
      {0.1, 4, 0.025, -2, 3},
      {900, 1, 1000, 3, 0},  // mantissa 10 is the next power
  };
  for (const auto& c : cases) {
    TickStep t = tick_step(c.span, c.n);
    EXPECT_NEAR(t.step, c.step, c.step * 1e-12) << c.span;
    EXPECT_EQ(t.exponent, c.exponent) << c.span;
    EXPECT_EQ(t.decimals, c.decimals) << c.span;
  }
}

TEST(TickStep, SpanThatIsNoSpanGivesNoTicks) {
  const double inf = std::numeric_limits<double>::infinity();
  for (double span : {0.0, -5.0, std::nan(""), inf}) EXPECT_EQ(tick_step(span, 8).step, 0) << span;
}

// The initial frame: below a status area of four text rows and the row of the y title
// and the key, the plot ends where it always did, on row 431.
TEST_F(PlotTest, InitialFrameGeometryAndMapping) {
  init_graphics(pc);
  EXPECT_EQ(scale.xmin, -1000.0f);
  EXPECT_EQ(scale.xmax, 1000.0f);
  EXPECT_EQ(scale.ymin, -0.000001f);
  EXPECT_EQ(scale.ymax, 0.000001f);
  EXPECT_EQ(scale.width, 575);
  EXPECT_EQ(scale.top, 48);
  EXPECT_EQ(scale.height, 383);
  EXPECT_EQ(scale.left, 64);
  EXPECT_EQ(x_to_screen(pc, scale.xmin), 639);  // the largest potential is at the left
  EXPECT_EQ(x_to_screen(pc, scale.xmax), 64);
  EXPECT_EQ(y_to_screen(pc, scale.ymin), 431);
  EXPECT_EQ(y_to_screen(pc, scale.ymax), 48);
  EXPECT_EQ(x_to_screen(pc, 0), 351);  // 639 - floor(287.5 + 0.5)

  // The four edges.
  for (int x = 64; x <= 639; ++x) {
    ASSERT_EQ(gfx->get_pixel(x, 48), kWhite) << x;
    ASSERT_EQ(gfx->get_pixel(x, 431), kWhite) << x;
  }
  for (int y = 48; y <= 431; ++y) {
    ASSERT_EQ(gfx->get_pixel(64, y), kWhite) << y;
    ASSERT_EQ(gfx->get_pixel(639, y), kWhite) << y;
  }
  // The status area above is empty.
  for (int y = 0; y < 48; ++y)
    for (int x = 100; x < 640; ++x) ASSERT_EQ(gfx->get_pixel(x, y), 0) << x << "," << y;
}

TEST_F(PlotTest, InitialTicksLabelsAndTitles) {
  init_graphics(pc);
  AxisTicks xt = x_ticks(scale, false);
  EXPECT_DOUBLE_EQ(xt.step.step, 250);
  // Round ticks over the whole range, its ends included.
  EXPECT_EQ(x_labels(xt, false),
            (std::vector<std::string>{"-1000", "-750", "-500", "-250", "+0", "+250", "+500", "+750", "+1000"}));
  AxisTicks yt = y_ticks(scale);
  EXPECT_EQ(yt.unit, -6);
  EXPECT_NEAR(yt.step.step, 5e-7, 1e-20);
  EXPECT_EQ(y_labels(yt), (std::vector<std::string>{"-1.0", "-0.5", "+0.0", "+0.5", "+1.0"}));
  EXPECT_EQ(y_title(yt.unit), "I / uA");
  EXPECT_STREQ(x_title(false), "E  (mV)");
  EXPECT_STREQ(x_title(true), "t (sec)");

  // Inside the box only the tick marks are lit: x ticks rise from the bottom edge
  // (row 431) to row trunc(431 - 383 x 0.024) = 421 at the inner columns of -750 ..
  // +750; y ticks run from the left edge (64) to trunc(64 + 575 x 0.017) = 73 at the
  // rows of -0.5, 0 and +0.5 uA (the ends lie on the edges).
  const int columns[] = {567, 495, 423, 351, 280, 208, 136};
  const int rows[] = {335, 239, 144};
  std::set<std::pair<int, int>> expected;
  for (int c : columns)
    for (int y = 421; y < 431; ++y) expected.insert({c, y});
  for (int r : rows)
    for (int x = 65; x <= 73; ++x) expected.insert({x, r});
  std::set<std::pair<int, int>> lit;
  for (int y = 49; y < 431; ++y)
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
  g.line(64, 48, 639, 48);
  g.line(639, 48, 639, 431);
  g.line(639, 431, 64, 431);
  g.line(64, 431, 64, 48);
  const int columns[] = {639, 567, 495, 423, 351, 280, 208, 136, 64};
  const char* xlabels[] = {"-1000", "-750", "-500", "-250", "+0", "+250", "+500", "+750", "+1000"};
  const int lefts[] = {600, 551, 479, 407, 343, 264, 192, 120, 44};  // centred; the first moved in
  for (int k = 0; k < 9; ++k) {
    g.line(columns[k], 431, columns[k], 421);
    g.out_text_xy(lefts[k], 439, xlabels[k]);  // one text row below
  }
  g.out_text_xy(323, 455, "E  (mV)");  // 64 + (575 - 56) / 2, three rows below
  const int rows[] = {431, 335, 239, 144, 48};
  const char* ylabels[] = {"-1.0", "-0.5", "+0.0", "+0.5", "+1.0"};
  for (int k = 0; k < 5; ++k) {
    g.line(64, rows[k], 73, rows[k]);
    g.out_text_xy(64 - 32 - 2, rows[k] - 4, ylabels[k]);
  }
  g.out_text_xy(40, 34, "I / uA");  // across, centred over the left edge
  EXPECT_EQ(screen(), std::vector<uint8_t>(g.pixels(), g.pixels() + Graphics::kWidth * Graphics::kHeight));
}

TEST_F(PlotTest, FrameIsDrawnInTheCurrentColourOnBlack) {
  gfx->set_bk_color(4);
  gfx->set_color(61);  // light magenta: only the low four bits count
  draw_frame(pc);
  EXPECT_EQ(gfx->get_pixel(64, scale.top), 13);
  EXPECT_EQ(gfx->get_pixel(300, 200), 0);
}

TEST_F(PlotTest, EightHundredMillivoltsStepInHundreds) {
  scale.xmin = -600;
  scale.xmax = 200;
  draw_frame(pc);
  AxisTicks xt = x_ticks(scale, false);
  EXPECT_DOUBLE_EQ(xt.step.step, 100);
  // Both ends are ticks: xmin on the right edge, xmax on the left.
  EXPECT_EQ(x_labels(xt, false),
            (std::vector<std::string>{"-600", "-500", "-400", "-300", "-200", "-100", "+0", "+100", "+200"}));
  EXPECT_EQ(x_tick_column(scale, 639, -600, false), 639);
  EXPECT_EQ(x_tick_column(scale, 639, 200, false), 64);
}

TEST_F(PlotTest, ChronoamperometryTimeRunsLeftToRight) {
  struct Case {
    float t_end;
    double step;
    std::vector<std::string> labels;
  } cases[] = {
      {1.0f, 0.2, {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}},
      // 0.7 s is 0.69999999 as a 32-bit real and seven steps of 0.1 s a hair more:
      // the last tick is kept.
      {0.7f, 0.1, {"0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7"}},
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

TEST(FrameLabels, TheUnitOfTheYAxisFollowsTheLargerLimit) {
  const struct {
    float ymin, ymax;
    int unit;
    const char* title;
  } cases[] = {
      {-1e-6f, 1e-6f, -6, "I / uA"},    {-2e-9f, 3e-8f, -9, "I / nA"}, {-4e-3f, 1e-4f, -3, "I / mA"},
      {-1e-12f, 5e-12f, -12, "I / pA"}, {-2.0f, 3.0f, 0, "I / A"},
  };
  for (const auto& c : cases) {
    PlotScale s;
    s.ymin = c.ymin;
    s.ymax = c.ymax;
    AxisTicks t = y_ticks(s);
    EXPECT_EQ(t.unit, c.unit) << c.ymax;
    EXPECT_EQ(y_title(t.unit), c.title);
    EXPECT_GE(t.count, 3) << c.ymax;
    EXPECT_LE(t.count, 7) << c.ymax;
  }
}

TEST(FrameLabels, NoLabelReadsMinusZero) {
  AxisTicks two;  // two decimals, uA
  two.step.decimals = 2;
  two.unit = -6;
  AxisTicks whole;
  AxisTicks ms;
  ms.step.decimals = 3;
  const struct {
    std::string label, expected;
  } cases[] = {
      {y_label(-0.0, two, false), "+0.00"},
      {y_label(-1e-12, two, false), "+0.00"},  // rounds to zero at two decimals
      {y_label(-1e-8, two, false), "-0.01"},
      {y_label(1e-8, two, true), "-0.01"},  // IUPAC: the sign turned
      {y_label(0.0, two, true), "+0.00"},
      {x_label(-0.0, whole, false), "+0"},
      {x_label(-0.4, whole, false), "+0"},
      {x_label(-0.6, whole, false), "-1"},
      {x_label(-0.0, ms, true), "0.000"},
      {x_label(-0.0004, ms, true), "0.000"},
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
    EXPECT_NE(t.text, "-0.0");
    zero = zero || t.text == "+0.0";
  }
  EXPECT_TRUE(zero);
}

// No text of the frame touches the plot box: the labels stand outside its edges, the
// y title across above them; every tick gets its label where the labels have room.
TEST_F(PlotTest, NoTextOfTheFrameIsInsideThePlotAndEveryTickThatFitsIsLabelled) {
  const struct {
    float xmin, xmax, ymin, ymax;
    bool ca;
  } cases[] = {
      {-1000, 1000, -1e-6f, 1e-6f, false},      {-1000, 0, -1.28e-7f, 4.096e-6f, false},
      {-600, 200, -2.5e-5f, 3.4e-5f, false},    {-0.1f, 1.0f, -1e-9f, 8e-3f, true},
      {-1000, 0, -4.096e-6f, 4.096e-6f, false},
  };
  for (const auto& c : cases) {
    par.technique = c.ca ? Technique::CA : Technique::CV;
    scale.xmin = c.xmin;
    scale.xmax = c.xmax;
    scale.ymin = c.ymin;
    scale.ymax = c.ymax;
    draw_frame(pc);
    const int top = scale.top, bottom = scale.top + scale.height;
    int labels = 0;
    bool title = false;
    for (const ScreenText& t : frame_texts(*gfx)) {
      const int right = t.x + t.width() - 1, low = t.y + 7;
      const bool overlaps = right >= scale.left && t.x <= 639 && low >= top && t.y <= bottom;
      EXPECT_FALSE(overlaps) << t.text << " at " << t.x << "," << t.y;
      EXPECT_GE(t.x, 0) << t.text;
      EXPECT_LE(right, 639) << t.text;
      labels += t.y == bottom + 8;
      title = title || (t.text.rfind("I / ", 0) == 0 && t.y == kTitleRow);
    }
    EXPECT_TRUE(title) << c.ymax;
    // Every x label fits at these widths: one per tick.
    EXPECT_EQ(labels, x_ticks(scale, c.ca).count) << c.xmin;
  }
}

TEST(FrameLabels, ALabelThatWouldRunIntoAnotherIsLeftOut) {
  const int lefts[] = {100, 200}, widths[] = {40, 40};
  EXPECT_TRUE(label_fits(148, 40, lefts, widths, 2, 8));  // 8 pixels after the first
  EXPECT_FALSE(label_fits(147, 40, lefts, widths, 2, 8));
  EXPECT_FALSE(label_fits(180, 40, lefts, widths, 2, 8));  // runs into the second
  EXPECT_TRUE(label_fits(0, 40, lefts, widths, 0, 8));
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
      last = last || t.text == x_label(end, x_ticks(scale, true), true);
    }
    EXPECT_TRUE(last) << end;
    // The last label ends at the right edge instead of past it.
    EXPECT_EQ(x_label_left(639, 40, 639), 600);
    EXPECT_EQ(x_label_left(300, 40, 639), 280);
    EXPECT_EQ(x_label_left(5, 40, 639), 0);
  }
}

// The IUPAC orientation: potentials rise to the right, anodic (negative) currents
// are drawn up and labelled positive; CA time still runs to the right.
TEST_F(PlotTest, TheIupacOrientationTurnsBothAxes) {
  scale.iupac = true;
  scale.xmin = -1000;
  scale.xmax = 0;
  scale.ymin = -2e-6f;
  scale.ymax = 4e-6f;
  draw_frame(pc);
  EXPECT_EQ(x_to_screen(pc, -1000), 64);
  EXPECT_EQ(x_to_screen(pc, 0), 639);
  EXPECT_EQ(y_to_screen(pc, -2e-6f), scale.top);  // the most anodic current on top
  EXPECT_EQ(y_to_screen(pc, 4e-6f), scale.top + scale.height);
  AxisTicks yt = y_ticks(scale);
  EXPECT_EQ(y_label(-2e-6, yt, true), "+2");
  EXPECT_EQ(y_label(4e-6, yt, true), "-4");
  // The labels read upward in increasing order: +2 at the top.
  int top_row = 1000;
  std::string top_label;
  for (const ScreenText& t : gfx->texts()) {
    if (t.x < scale.left && t.y < top_row && t.y > kTitleRow) {
      top_row = t.y;
      top_label = t.text;
    }
  }
  EXPECT_EQ(top_label, "+2");
  par.technique = Technique::CA;
  scale.xmin = -0.1f;
  scale.xmax = 1.0f;
  draw_frame(pc);
  EXPECT_LT(x_tick_column(scale, 639, 0.0, true), x_tick_column(scale, 639, 1.0, true));
}

TEST(SettleRange, UsableRangesStayAndOthersGetAWidth) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float lo, hi, lo_out, hi_out;
    bool changed;
  } cases[] = {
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
  EXPECT_EQ(x_labels(xt, false), (std::vector<std::string>{"+260", "+280", "+300", "+320", "+340"}));
  EXPECT_GT(y_ticks(scale).count, 0);
  EXPECT_EQ(gfx->get_pixel(64, 200), kWhite);
  EXPECT_EQ(gfx->get_pixel(639, 200), kWhite);
}

TEST_F(PlotTest, MappingOfValuesOffTheScreen) {
  draw_frame(pc);
  EXPECT_EQ(y_to_screen(pc, std::numeric_limits<float>::quiet_NaN()), INT16_MIN);
  EXPECT_EQ(y_to_screen(pc, 1e30f), INT16_MIN);   // far above the top
  EXPECT_EQ(y_to_screen(pc, -1e30f), INT16_MAX);  // far below the bottom
  EXPECT_EQ(x_to_screen(pc, 1e30f), INT16_MIN);   // far left
  scale.xspan = 0;                                // a stale span: no division fault
  EXPECT_EQ(x_to_screen(pc, scale.xmin), INT16_MIN);
}

}  // namespace
}  // namespace zan
