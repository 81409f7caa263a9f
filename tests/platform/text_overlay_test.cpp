#include "platform/text_overlay.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "tests/platform/black_screen.h"

namespace zan {
namespace {

// A picture of cols x rows cells filling a window of the same size.
BraillePlace whole(int cols, int rows) {
  BraillePlace p;
  p.cols = p.window_cols = cols;
  p.rows = p.window_rows = rows;
  return p;
}

ScreenText text(int x, int y, const std::string& s, bool vertical = false, uint8_t color = 15) {
  ScreenText t;
  t.x = x;
  t.y = y;
  t.text = s;
  t.vertical = vertical;
  t.color = color;
  return t;
}

// What the window shows of the runs, row by row, as the terminal would after drawing
// them in order.
std::vector<std::string> window_of(const std::vector<OverlayRun>& runs, int cols, int rows) {
  std::vector<std::string> w(static_cast<size_t>(rows), std::string(static_cast<size_t>(cols), '.'));
  for (const OverlayRun& r : runs) {
    for (size_t i = 0; i < r.text.size(); ++i) {
      int k = static_cast<int>(i);
      int row = r.vertical ? r.row - k : r.row, col = r.vertical ? r.col : r.col + k;
      EXPECT_TRUE(row >= 0 && row < rows && col >= 0 && col < cols) << r.text << " " << row << "," << col;
      if (row >= 0 && row < rows && col >= 0 && col < cols) w[row][col] = r.text[i];
    }
  }
  return w;
}

TEST(ScreenTexts, TheScreenKeepsWhatIsWrittenUntilItIsCoveredOrCleared) {
  auto g = black_screen();
  g->set_color(14);
  g->out_text_xy(100, 50, "-200");
  g->set_text_direction(TextDirection::Vertical);
  g->out_text_xy(9, 100, "I x 10-7 (A)");
  g->set_text_direction(TextDirection::Horizontal);
  g->move_to(0, 8);
  g->out_text("[1] ");
  g->out_text("New");
  ASSERT_EQ(g->texts().size(), 4u);
  EXPECT_EQ(g->texts()[0].text, "-200");
  EXPECT_EQ(g->texts()[0].color, 14);
  EXPECT_TRUE(g->texts()[1].vertical);
  EXPECT_EQ(g->texts()[1].height(), 96);
  EXPECT_EQ(g->texts()[3].x, 32);  // the text position moved on

  // A string written over part of another replaces it; one beside it does not.
  g->out_text_xy(116, 50, "+5");
  g->out_text_xy(132, 50, "x");
  ASSERT_EQ(g->texts().size(), 5u);
  EXPECT_EQ(g->texts()[3].text, "+5");
  EXPECT_EQ(g->texts()[4].text, "x");

  // A bar over one pixel of a box takes that string away, lines do not.
  g->line(0, 0, 639, 479);
  g->set_fill_style(FillPattern::Solid, 4);
  g->bar(20, 140, 30, 150);  // meets the vertical title (x 9..16)? no: x 20..30
  EXPECT_EQ(g->texts().size(), 5u);
  g->bar(16, 195, 16, 195);  // its last column, last row
  EXPECT_EQ(g->texts().size(), 4u);
  for (const ScreenText& t : g->texts()) EXPECT_FALSE(t.vertical);

  g->clear_device();
  EXPECT_TRUE(g->texts().empty());
  g->out_text_xy(0, 0, "");
  EXPECT_TRUE(g->texts().empty());
}

TEST(TextOverlayLayout, StringsStartAtTheCellOfTheirFirstGlyph) {
  // 160 x 60 cells: 4 x 8 pixels a cell, so every string covers more cells than its
  // characters and starts where its pixels start.
  BraillePlace p = whole(160, 60);
  p.window_cols = 170;
  p.left = 5;
  std::vector<OverlayRun> runs =
      layout_text_overlay({text(64, 439, "+0", false, 10), text(9, 167, "I x 10-7 (A)", true, 12)}, p);
  ASSERT_EQ(runs.size(), 2u);
  // The vertical title comes first (drawn under the rest), reading upward from the
  // cell of its bottom glyph (pixel 259).
  EXPECT_TRUE(runs[0].vertical);
  EXPECT_EQ(runs[0].col, 5 + 3);
  EXPECT_EQ(runs[0].row, 32);
  EXPECT_EQ(runs[0].color, 12);
  EXPECT_EQ(runs[1].text, "+0");
  EXPECT_EQ(runs[1].col, 5 + 17);  // pixel 68 (centre of the first glyph) / 4
  EXPECT_EQ(runs[1].row, 55);      // pixel 443 / 8
  EXPECT_EQ(runs[1].color, 10);
}

TEST(TextOverlayLayout, ASmallWindowCentresStringsOnTheirPixels) {
  // 67 x 25 cells of 9.55 x 19.2 pixels: text is longer in characters than in cells.
  BraillePlace p = whole(67, 25);
  std::vector<OverlayRun> runs =
      layout_text_overlay({text(300, 100, "123456789"), text(9, 167, "I x 10-7 (A)", true)}, p);
  ASSERT_EQ(runs.size(), 2u);
  // Pixels 300..371 cover cells 31..38 (8 cells) for 9 characters.
  EXPECT_EQ(runs[1].col, 31);
  // Pixels 167..262 cover rows 9..13 (5 rows) for 12 characters: the column is
  // centred on them, its first character 3 rows below the bottom one.
  EXPECT_EQ(runs[0].row, 16);
  std::vector<std::string> w = window_of(runs, 67, 25);
  std::string column;
  for (int r = 16; r >= 5; --r) column += w[r][1];
  EXPECT_EQ(column, "I x 10-7 (A)");
}

TEST(TextOverlayLayout, RunsNeverTouchAndNeverLeaveTheWindow) {
  const struct {
    const char* what;
    std::vector<ScreenText> texts;
    int cols, rows;
    std::vector<std::string> expected;  // the window, '.' where no run is
  } cases[] = {
      {"strings written one after another are one run",
       {text(0, 0, "[1] "), text(32, 0, "New point; "), text(120, 0, "x")},
       20,
       2,
       {"[1] New point; x....", "...................."}},
      {"a later string that would touch an earlier one goes a row down",
       {text(0, 0, "-400"), text(64, 0, "E  (mV)")},
       10,
       2,
       {"-400......", "E  (mV)..."}},
      {"and further right when the row below is taken",
       {text(0, 24, "abcd"), text(0, 48, "wxyz"), text(64, 24, "efg")},
       10,
       3,
       {"abcd.efg..", "wxyz......", ".........."}},
      {"a string past the right edge is moved back inside",
       {text(620, 0, "-1.000")},
       8,
       2,
       {"..-1.000", "........"}},
      {"a string longer than the window keeps its first characters",
       {text(0, 0, "0123456789ABC")},
       8,
       1,
       {"01234567"}},
      {"a column longer than the window keeps its first characters",
       {text(0, 0, "abcde", true)},
       2,
       3,
       {"c.", "b.", "a."}},
      {"the y title moves left of a label that reaches its column",
       {text(160, 0, "+3.40"), text(100, 0, "abc", true)},
       16,
       3,
       {"c.+3.40.........", "b...............", "a..............."}},
      {"with no free column it is drawn under the labels",
       {text(0, 0, "+3.40"), text(0, 0, "abc", true)},
       8,
       3,
       {"+3.40...", "b.......", "a......."}},
      {"off the screen: the nearest cell",
       {text(-40, -30, "ab"), text(700, 900, "z")},
       6,
       2,
       {"ab....", ".....z"}},
  };
  for (const auto& c : cases) {
    std::vector<OverlayRun> runs = layout_text_overlay(c.texts, whole(c.cols, c.rows));
    EXPECT_EQ(window_of(runs, c.cols, c.rows), c.expected) << c.what;
  }
}

TEST(TextOverlayRender, TextPixelsBecomeCharactersAndLeaveNoDots) {
  // 160 x 60 cells: a label's pixels cover twice as many cells as its characters.
  auto g = black_screen();
  g->set_color(15);
  g->line(0, 300, 639, 300);  // a curve through the label's box
  g->set_color(14);
  g->out_text_xy(100, 296, "-200");
  g->set_color(10);
  g->put_pixel(100, 100, 10);  // a curve point elsewhere
  BraillePlace p = whole(160, 60);
  TextOverlay o = render_text_overlay(*g, p);
  ASSERT_EQ(o.runs.size(), 1u);
  EXPECT_EQ(o.runs[0].text, "-200");
  EXPECT_EQ(o.runs[0].color, 14);
  EXPECT_EQ(o.runs[0].row, 37);
  EXPECT_EQ(o.runs[0].col, 26);
  // No dot in the cells of the label's box (x 100..131: cells 25..32, rows 37),
  // yellow or white: the pixels there are text.
  for (int c = 25; c <= 32; ++c) EXPECT_EQ(o.cells[37 * 160 + c].dots, 0) << c;
  // The line goes on beside the box, and the other point is untouched.
  EXPECT_NE(o.cells[37 * 160 + 24].dots, 0);
  EXPECT_EQ(o.cells[37 * 160 + 24].color, 15);
  EXPECT_NE(o.cells[37 * 160 + 33].dots, 0);
  EXPECT_NE(o.cells[12 * 160 + 25].dots, 0);

  // Without text the same screen renders as before.
  g->set_fill_style(FillPattern::Empty, 0);
  g->bar(600, 0, 639, 10);
  EXPECT_EQ(g->texts().size(), 1u);
  std::vector<BrailleCell> plain = render_braille(*g, 160, 60);
  std::vector<BrailleCell> none = render_braille(*g, 160, 60, {});
  ASSERT_EQ(plain.size(), none.size());
  for (size_t i = 0; i < plain.size(); ++i) ASSERT_EQ(plain[i].dots, none[i].dots) << i;
}

TEST(TextOverlayRender, ASmallWindowEmptiesTheCellsUnderEveryRun) {
  // 67 x 25 cells: the run is longer than the box, and the cells it covers beyond
  // the box show the run, not the curve under it.
  auto g = black_screen();
  g->set_color(15);
  g->line(0, 120, 639, 120);
  g->out_text_xy(300, 112, "123456789");
  TextOverlay o = render_text_overlay(*g, whole(67, 25));
  ASSERT_EQ(o.runs.size(), 1u);
  for (int c = o.runs[0].col; c < o.runs[0].col + 9; ++c) EXPECT_EQ(o.cells[6 * 67 + c].dots, 0) << c;
  EXPECT_NE(o.cells[6 * 67 + o.runs[0].col - 1].dots, 0);
  EXPECT_NE(o.cells[6 * 67 + o.runs[0].col + 9].dots, 0);
}

}  // namespace
}  // namespace zan
