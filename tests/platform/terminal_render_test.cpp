#include "platform/graphics_render.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "tests/platform/black_screen.h"

namespace zan {
namespace {

TEST(BrailleRender, OnePixelPerDotGivesTheDotOfEachPosition) {
  // 320 x 120 cells of 2 x 4 dots: every dot is exactly one pixel.
  auto g = black_screen();
  const struct {
    int x, y;
    uint8_t bit;
  } dots[] = {
      {0, 0, 0x01}, {0, 1, 0x02}, {0, 2, 0x04}, {1, 0, 0x08},
      {1, 1, 0x10}, {1, 2, 0x20}, {0, 3, 0x40}, {1, 3, 0x80},
  };
  for (const auto& d : dots) {
    g->clear_device();
    g->put_pixel(d.x, d.y, 14);
    std::vector<BrailleCell> cells = render_braille(*g, 320, 120);
    EXPECT_EQ(cells[0].dots, d.bit) << d.x << "," << d.y;
    EXPECT_EQ(cells[0].color, 14);
    for (size_t i = 1; i < cells.size(); ++i) ASSERT_EQ(cells[i].dots, 0) << i;
  }
  // The last pixel lands in the last cell's last dot.
  g->clear_device();
  g->put_pixel(639, 479, 2);
  std::vector<BrailleCell> cells = render_braille(*g, 320, 120);
  EXPECT_EQ(cells.back().dots, 0x80);
  EXPECT_EQ(braille_utf8(cells.back().dots), "\u2880");
  EXPECT_EQ(braille_utf8(0xFF), "\u28FF");
}

TEST(BrailleRender, ScaledBlocksAndTheCellColour) {
  // 80 x 30 cells: 160 x 120 dots, each dot a 4 x 4 block of pixels.
  auto g = black_screen();
  g->put_pixel(5, 9, 4);   // block (1, 2) of cell (0, 0): dot 6
  g->put_pixel(6, 10, 4);  // the same dot again
  g->put_pixel(0, 0, 1);   // dot 1, a colour less frequent than red
  g->put_pixel(8, 4, 12);  // cell (1, 0), block (0, 1): dot 2
  std::vector<BrailleCell> cells = render_braille(*g, 80, 30);
  EXPECT_EQ(cells[0].dots, 0x20 | 0x01);
  EXPECT_EQ(cells[0].color, 4);
  EXPECT_EQ(cells[1].dots, 0x02);
  EXPECT_EQ(cells[1].color, 12);
  EXPECT_EQ(braille_utf8(cells[0].dots), "\u2821");
  EXPECT_EQ(braille_utf8(cells[1].dots), "\u2802");
  EXPECT_EQ(cells[2].dots, 0);
  EXPECT_EQ(cells[2].color, 0);

  // A horizontal line across the screen at y = 100 lights the top-row dots of every
  // cell of its row of cells (cell row 100 / 16 = 6, dot row (100 % 16) / 4 = 1).
  g->clear_device();
  g->set_color(15);
  g->line(0, 100, 639, 100);
  cells = render_braille(*g, 80, 30);
  for (int c = 0; c < 80; ++c) {
    EXPECT_EQ(cells[6 * 80 + c].dots, 0x02 | 0x10) << c;
    EXPECT_EQ(cells[6 * 80 + c].color, 15);
    EXPECT_EQ(cells[5 * 80 + c].dots, 0);
  }
}

TEST(BrailleRender, MoreCellsThanPixelsStillMapsEveryPixel) {
  auto g = black_screen();
  g->put_pixel(639, 479, 9);
  std::vector<BrailleCell> cells = render_braille(*g, 400, 150);
  ASSERT_EQ(cells.size(), 400u * 150u);
  int lit = 0;
  for (const BrailleCell& c : cells) lit += c.dots != 0;
  EXPECT_GE(lit, 1);
  EXPECT_NE(cells.back().dots, 0);
}

TEST(BrailleRender, FitKeepsTheShapeOfTheScreen) {
  int c, r;
  fit_braille(100, 30, &c, &r);
  EXPECT_EQ(c, 80);
  EXPECT_EQ(r, 30);
  fit_braille(60, 40, &c, &r);  // narrow window: width decides
  EXPECT_EQ(c, 60);
  EXPECT_EQ(r, 23);
  EXPECT_EQ(braille_ascii(0), ' ');
  EXPECT_EQ(braille_ascii(0x09), '\'');
  EXPECT_EQ(braille_ascii(0x40), '.');
  EXPECT_EQ(braille_ascii(0xFF), ':');
}

// Decodes a sixel image as a terminal would: the palette, then the bands of six
// rows, colour by colour, with repeats, carriage returns and new lines.
struct SixelImage {
  int width = 0, height = 0;
  uint32_t palette[256] = {};
  std::vector<int> pixels;  // -1: never painted
};

SixelImage decode_sixel(const std::string& s) {
  SixelImage img;
  size_t i = s.find('q');
  EXPECT_NE(i, std::string::npos);
  ++i;
  auto number = [&](size_t& k) {
    int v = 0;
    while (k < s.size() && s[k] >= '0' && s[k] <= '9') v = v * 10 + (s[k++] - '0');
    return v;
  };
  EXPECT_EQ(s[i], '"');
  ++i;
  int pan = number(i);
  ++i;
  int pad = number(i);
  ++i;
  img.width = number(i);
  ++i;
  img.height = number(i);
  EXPECT_EQ(pan, 1);
  EXPECT_EQ(pad, 1);
  img.pixels.assign(static_cast<size_t>(img.width) * img.height, -1);
  int x = 0, band = 0, color = 0;
  while (i < s.size() && s[i] != '\033') {
    char ch = s[i];
    if (ch == '#') {
      ++i;
      int c = number(i);
      if (s[i] == ';') {
        ++i;
        int mode = number(i);
        ++i;
        int r = number(i);
        ++i;
        int gr = number(i);
        ++i;
        int b = number(i);
        EXPECT_EQ(mode, 2);
        img.palette[c] = uint32_t(r) << 16 | uint32_t(gr) << 8 | uint32_t(b);
      }
      color = c;
      continue;
    }
    int repeat = 1;
    if (ch == '!') {
      ++i;
      repeat = number(i);
      ch = s[i];
    }
    ++i;
    if (ch == '$') {
      x = 0;
    } else if (ch == '-') {
      x = 0;
      ++band;
    } else {
      EXPECT_TRUE(ch >= 63 && ch <= 126) << int(ch);
      int bits = ch - 63;
      for (int n = 0; n < repeat; ++n, ++x) {
        for (int r = 0; r < 6; ++r) {
          int y = 6 * band + r;
          if (!(bits & (1 << r))) continue;
          EXPECT_LT(x, img.width);
          EXPECT_LT(y, img.height);
          if (x < img.width && y < img.height) img.pixels[size_t(y) * img.width + x] = color;
        }
      }
    }
  }
  EXPECT_EQ(s.substr(i), "\033\\");
  return img;
}

TEST(SixelRender, FramedAndPaletteInPercent) {
  auto g = black_screen();
  std::string s = render_sixel(*g, 640, 480);
  EXPECT_EQ(s.substr(0, 2), "\033P");
  EXPECT_EQ(s.substr(s.size() - 2), "\033\\");
  EXPECT_NE(s.find("#0;2;0;0;0"), std::string::npos);
  EXPECT_NE(s.find("#6;2;67;33;0"), std::string::npos);  // brown 0xAA5500
  EXPECT_NE(s.find("#15;2;100;100;100"), std::string::npos);
  SixelImage img = decode_sixel(s);
  EXPECT_EQ(img.palette[1], (0u << 16) | (0u << 8) | 67u);
  EXPECT_EQ(img.palette[12], (100u << 16) | (33u << 8) | 33u);
}

TEST(SixelRender, DecodesBackToTheScreen) {
  auto g = black_screen();
  g->set_color(14);
  g->line(0, 0, 639, 479);
  g->set_color(4);
  g->line(0, 479, 639, 0);
  g->set_fill_style(FillPattern::Solid, 9);
  g->bar(100, 100, 140, 117);
  g->set_color(15);
  g->out_text_xy(300, 200, "Ip = 1.5E-06 A");
  g->put_pixel(639, 479, 13);

  std::string s = render_sixel(*g, 640, 480);
  SixelImage img = decode_sixel(s);
  ASSERT_EQ(img.width, 640);
  ASSERT_EQ(img.height, 480);
  int wrong = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) wrong += img.pixels[size_t(y) * 640 + x] != g->get_pixel(x, y);
  }
  EXPECT_EQ(wrong, 0);
  // Runs of black are sent as repeats, so a plot costs far less than a byte a pixel.
  EXPECT_LT(s.size(), 640u * 480u / 20);
}

TEST(SixelRender, ScaledImageTakesThePixelAtEachSpot) {
  auto g = black_screen();
  g->set_fill_style(FillPattern::Solid, 10);
  g->bar(320, 0, 639, 479);  // right half green
  int w, h;
  fit_sixel(400, 1000, &w, &h);
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 300);
  fit_sixel(2000, 240, &w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  SixelImage img = decode_sixel(render_sixel(*g, w, h));
  ASSERT_EQ(img.width, 320);
  ASSERT_EQ(img.height, 240);
  for (int y = 0; y < 240; y += 7) {
    EXPECT_EQ(img.pixels[size_t(y) * 320 + 159], 0);
    EXPECT_EQ(img.pixels[size_t(y) * 320 + 160], 10);
  }
}

}  // namespace
}  // namespace zan
