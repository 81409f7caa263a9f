/*
 * Draws on the 640 x 480 screen through the public graphics calls and checks the pixels that
 * result, covering lines, bars, exclusive-or drawing, colour masking, mode switches and text. The
 * fixture attaches a test presenter to a fresh platform and initialises the graphics before a test
 * body runs. Tests draw in a colour that is not yet on the screen, so counting that colour or
 * taking its bounding box measures just what was drawn. Colour, fill style, write mode and text
 * direction persist between calls, and several tests rely on a setting made some lines earlier.
 */
#include "platform/graphics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "platform/test_presenter.h"

namespace zan {
namespace {

class GraphicsTest : public ::testing::Test {
 protected:
  GraphicsTest() {
    platform.attach(&keys);
    g.init();
  }
  int count(int color) const {
    int n = 0;
    for (int i = 0; i < Graphics::kWidth * Graphics::kHeight; ++i) n += g.pixels()[i] == color;
    return n;
  }
  // Returns a copy, so a screen saved earlier does not change with later drawing.
  std::vector<uint8_t> screen() const {
    return std::vector<uint8_t>(g.pixels(), g.pixels() + Graphics::kWidth * Graphics::kHeight);
  }
  // The bounding box of the pixels of a colour: left, top, right, bottom.
  void extent(int color, int box[4]) const {
    // With no pixel of the colour the box stays inverted: left and top 1 << 20, right and bottom
    // -1.
    box[0] = box[1] = 1 << 20;
    box[2] = box[3] = -1;
    for (int y = 0; y < Graphics::kHeight; ++y) {
      for (int x = 0; x < Graphics::kWidth; ++x) {
        if (g.get_pixel(x, y) != color) continue;
        box[0] = std::min(box[0], x);
        box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x);
        box[3] = std::max(box[3], y);
      }
    }
  }

  Platform platform;
  TestPresenter keys;
  // Members are initialised in declaration order, so platform must stand above this reference into
  // it.
  Graphics& g = platform.graphics;
};

TEST_F(GraphicsTest, LinesIncludeBothEndpoints) {
  struct Case {
    // The expected count is the longer axis distance plus one: (100,50) to (130,60) spans 30
    // columns, so 31 pixels.
    int x1, y1, x2, y2, pixels;
  } cases[] = {
      {10, 10, 20, 10, 11},                     // horizontal
      {5, 30, 5, 20, 11},                       // vertical, drawn upward
      {0, 0, 9, 9, 10},                         // diagonal
      {100, 50, 130, 60, 31}, {7, 7, 7, 7, 1},  // a point
  };
  for (const Case& c : cases) {
    g.clear_device();
    g.set_color(4);
    g.line(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(g.get_pixel(c.x1, c.y1), 4);
    EXPECT_EQ(g.get_pixel(c.x2, c.y2), 4);
    EXPECT_EQ(count(4), c.pixels) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
  // A line leaving the screen is clipped, never written past it.
  g.clear_device();
  g.line(-100, 240, 800, 240);
  EXPECT_EQ(count(4), Graphics::kWidth);
  EXPECT_EQ(g.get_pixel(g.max_x(), 240), 4);
  EXPECT_EQ(g.max_x(), 639);
  EXPECT_EQ(g.max_y(), 479);
}

TEST_F(GraphicsTest, BarWithTheEmptyPatternFillsWithTheBackground) {
  g.set_bk_color(1);
  g.clear_device();
  g.set_fill_style(FillPattern::Solid, 14);
  g.bar(10, 10, 29, 19);  // corners inclusive: 20 x 10
  EXPECT_EQ(count(14), 200);
  g.set_fill_style(FillPattern::Empty, 14);
  // Columns 15 to 24 and rows 12 to 17 are 10 x 6, the 60 pixels taken from the 200 below.
  g.bar(15, 12, 24, 17);
  EXPECT_EQ(g.get_pixel(15, 12), 1);
  EXPECT_EQ(g.get_pixel(24, 17), 1);
  EXPECT_EQ(g.get_pixel(14, 12), 14);
  EXPECT_EQ(count(14), 200 - 60);
  // Swapped corners and corners off the screen.
  g.set_fill_style(FillPattern::Solid, 2);
  g.bar(639, 479, 600, 470);
  EXPECT_EQ(count(2), 40 * 10);
  g.bar(-10, -10, 700, 500);
  EXPECT_EQ(count(2), Graphics::kWidth * Graphics::kHeight);
}

TEST_F(GraphicsTest, ExclusiveOrLineDrawnTwiceRestoresTheScreen) {
  g.set_fill_style(FillPattern::Solid, 6);
  g.bar(300, 50, 340, 150);
  g.set_color(9);
  g.line(0, 100, 639, 100);
  const std::vector<uint8_t> before = screen();
  g.set_write_mode(WriteMode::Xor);
  g.set_color(63);  // the range editor's cursor colour: white
  g.line(320, 90, 320, 110);
  // 63 keeps its low four bits, 15, so the bar's 6 turns into 9 here and the line's 9 into 6 at
  // the crossing; a second pass with 15 undoes both.
  EXPECT_EQ(g.get_pixel(320, 95), 6 ^ 15);
  EXPECT_EQ(g.get_pixel(320, 100), 9 ^ 15);  // crossing the horizontal line
  g.line(320, 90, 320, 110);
  EXPECT_EQ(screen(), before);
  g.line(10, 10, 500, 333);
  // Shows that the slanted line did change pixels; otherwise the restored screen would prove
  // nothing.
  EXPECT_NE(screen(), before);
  g.line(10, 10, 500, 333);
  EXPECT_EQ(screen(), before);
}

TEST_F(GraphicsTest, OnlyTheLowFourBitsOfAColourCount) {
  g.put_pixel(1, 1, 58);
  EXPECT_EQ(g.get_pixel(1, 1), 58 & 15);
  g.set_color(62);
  EXPECT_EQ(g.color(), 14);
  g.line(0, 5, 3, 5);
  EXPECT_EQ(g.get_pixel(2, 5), 14);
  g.put_pixel(-1, 0, 3);  // off the screen: nothing
  g.put_pixel(640, 480, 3);
  EXPECT_EQ(count(3), 0);
}

TEST_F(GraphicsTest, EnterClearsTheScreen) {
  g.set_bk_color(0);
  g.set_color(15);
  g.line(0, 0, 100, 100);
  g.move_to(50, 60);
  g.leave();
  EXPECT_FALSE(g.active());
  // Taken after leave, so that only the switch made by enter is counted.
  const int switches = keys.graphics_switches();
  g.enter();
  EXPECT_TRUE(g.active());
  EXPECT_EQ(keys.graphics_switches(), switches + 1);
  EXPECT_EQ(count(0), Graphics::kWidth * Graphics::kHeight);
  EXPECT_EQ(g.get_x(), 0);
  EXPECT_EQ(g.get_y(), 0);
}

TEST_F(GraphicsTest, HorizontalTextAdvancesTheTextPosition) {
  g.set_color(10);
  EXPECT_EQ(g.text_width("I x 10"), 48);
  EXPECT_EQ(g.text_height("I x 10"), 8);
  g.move_to(100, 200);
  g.out_text("AB");
  EXPECT_EQ(g.get_x(), 116);
  EXPECT_EQ(g.get_y(), 200);
  int box[4];
  extent(10, box);
  EXPECT_GE(box[0], 100);
  EXPECT_LE(box[2], 115);
  EXPECT_GE(box[1], 200);
  EXPECT_LE(box[3], 207);
  // An inverted box from a blank screen would pass the four bounds above, so this makes sure that
  // glyphs were drawn.
  EXPECT_GT(count(10), 10);
}

TEST_F(GraphicsTest, VerticalTextOccupiesAColumnEightWide) {
  const char* title = "I x 10-4 (A)";
  // Twelve characters of 8 pixels give 96, which becomes the height once the text is turned: rows
  // 192 to 287.
  const int h = g.text_width(title);
  g.set_color(15);
  g.set_text_direction(TextDirection::Vertical);
  g.out_text_xy(9, (480 - h) / 2, title);
  int box[4];
  extent(15, box);
  EXPECT_GE(box[0], 9);
  EXPECT_LE(box[2], 16);
  EXPECT_GE(box[1], (480 - h) / 2);
  EXPECT_LE(box[3], (480 - h) / 2 + h - 1);
  EXPECT_GT(box[3] - box[1], h - 16);  // spread over the whole box, not one glyph
  // The first character stands at the bottom: the text reads upward. "I" alone fills
  // the lowest 8 rows of the box.
  g.clear_device();
  // The trailing blank takes rows 100 to 107 without lighting any; text reading downward would put
  // the "I" there and fail the check on the top edge.
  g.out_text_xy(9, 100, "I ");
  extent(15, box);
  EXPECT_GE(box[1], 108);
  EXPECT_LE(box[3], 115);
}

}  // namespace
}  // namespace zan
