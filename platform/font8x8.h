// The 8 x 8 font of the graphics screen, drawn for this program: one byte per row,
// bit 7 the leftmost pixel.
#pragma once

#include <cstdint>

namespace zan {

/// The eight rows of the glyph of a code-page-437 byte.
const uint8_t* font8x8_glyph(uint8_t ch);

}  // namespace zan
