#include "platform/font8x8.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace zan {
namespace {

// The code-page-437 characters that the program's texts use.
const uint8_t kProgramSymbols[] = {0xE0, 0xC4, 0xFE, 0xFB, 0xE7, 0xEA, 0xAB};

int lit(uint8_t ch) {
  int n = 0;
  for (int r = 0; r < 8; ++r) n += std::popcount(font8x8_glyph(ch)[r]);
  return n;
}

std::vector<int> lit_rows(uint8_t ch) {
  std::vector<int> rows;
  for (int r = 0; r < 8; ++r) {
    if (font8x8_glyph(ch)[r]) rows.push_back(r);
  }
  return rows;
}

// Mirrored left to right about the middle of its own lit columns.
bool symmetric(uint8_t ch) {
  const uint8_t* g = font8x8_glyph(ch);
  uint8_t all = 0;
  for (int r = 0; r < 8; ++r) all |= g[r];
  const int left = std::countl_zero(all), right = std::countr_zero(all);
  for (int r = 0; r < 8; ++r) {
    for (int c = left; c < 8 - right; ++c) {
      const int mirror = 7 - right - (c - left);
      if (bool(g[r] & (0x80 >> c)) != bool(g[r] & (0x80 >> mirror))) return false;
    }
  }
  return true;
}

TEST(Font, EveryPrintableCharacterButTheBlankHasPixels) {
  EXPECT_EQ(lit(' '), 0);
  for (int ch = 33; ch < 127; ++ch) EXPECT_GT(lit(uint8_t(ch)), 2) << char(ch);
  for (uint8_t ch : kProgramSymbols) EXPECT_GT(lit(ch), 2) << int(ch);
}

TEST(Font, GlyphsOfDistinctCharactersDiffer) {
  std::map<std::string, int> seen;
  std::vector<int> chars;
  for (int ch = 32; ch < 127; ++ch) chars.push_back(ch);
  chars.insert(chars.end(), std::begin(kProgramSymbols), std::end(kProgramSymbols));
  for (int ch : chars) {
    std::string key(reinterpret_cast<const char*>(font8x8_glyph(uint8_t(ch))), 8);
    auto [it, fresh] = seen.emplace(key, ch);
    EXPECT_TRUE(fresh) << ch << " looks like " << it->second;
  }
}

TEST(Font, ShapesOfSomeGlyphs) {
  // Rules are one row of pixels; a minus, a box line and an underscore.
  EXPECT_EQ(lit_rows('-').size(), 1u);
  EXPECT_EQ(lit_rows(0xC4).size(), 1u);
  EXPECT_EQ(font8x8_glyph(0xC4)[lit_rows(0xC4)[0]], 0xFF);  // joins its neighbours
  EXPECT_EQ(lit_rows('_'), std::vector<int>{7});
  EXPECT_EQ(lit_rows('='), std::vector<int>({2, 4}));
  // Bars stand in one column; '|' is unbroken.
  EXPECT_EQ(lit('|'), static_cast<int>(lit_rows('|').size()));
  EXPECT_GE(lit_rows('|').size(), 7u);
  for (char ch : std::string("IAHMOTUVWXY8=-+*^|")) EXPECT_TRUE(symmetric(uint8_t(ch))) << ch;
  for (char ch : std::string("FLJPR2345679<>/\\")) EXPECT_FALSE(symmetric(uint8_t(ch))) << ch;
  // Mirror images of each other.
  for (int r = 0; r < 8; ++r) {
    EXPECT_EQ(std::popcount(font8x8_glyph('(')[r]), std::popcount(font8x8_glyph(')')[r]));
  }
  // Descenders reach the bottom row, capitals do not.
  for (char ch : std::string("gjpqy")) EXPECT_NE(font8x8_glyph(uint8_t(ch))[7], 0) << ch;
  for (char ch = 'A'; ch <= 'Z'; ++ch) EXPECT_EQ(font8x8_glyph(uint8_t(ch))[7], 0) << ch;
  // A dot sits low, an apostrophe high.
  EXPECT_GE(lit_rows('.').front(), 5);
  EXPECT_LE(lit_rows('\'').back(), 2);
}

TEST(Font, ACharacterWithoutPictureIsSeenNotLost) {
  EXPECT_GT(lit(0xB3), 0);
  EXPECT_GT(lit(0x01), 0);
  EXPECT_EQ(lit(0x00), 0);
  EXPECT_EQ(lit(0xFF), 0);  // the non-breaking blank
}

}  // namespace
}  // namespace zan
