#include "platform/font8x8.h"

namespace zan {

// Placeholder until the glyphs are drawn: every character is blank.
const uint8_t* font8x8_glyph(uint8_t) {
  static const uint8_t blank[8] = {};
  return blank;
}

}  // namespace zan
