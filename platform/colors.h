// The sixteen colours of the text console and the graphics screen, by the numbers
// both take (the VGA palette, platform/graphics_render.h).
#pragma once

namespace zan {

enum Color : int {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

/// Added to a console text colour: the text blinks.
constexpr int kBlink = 128;

}  // namespace zan
