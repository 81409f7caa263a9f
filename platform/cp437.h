// Code page 437, the character set of the old PC console, shown on a modern terminal:
// as UTF-8 where the locale allows it, otherwise as ASCII look-alikes.
#pragma once

#include <cstdint>

namespace zan {

/// The UTF-8 text of a CP437 byte. Byte 0 is a space; 1-31 and 127 are the glyphs the
/// PC showed for them (smileys, suits, arrows, the house).
const char* cp437_to_utf8(uint8_t ch);

/// A printable ASCII character that looks like the CP437 byte (a for alpha, - for a
/// horizontal box line, # for the block); bytes 32-126 are themselves.
char cp437_to_ascii(uint8_t ch);

}  // namespace zan
