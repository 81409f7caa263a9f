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

/// The Unicode code point of a CP437 byte (the character cp437_to_utf8 gives).
char32_t cp437_to_unicode(uint8_t ch);

/// The CP437 byte of a typed Unicode character: ASCII as itself, others by the table
/// (the control-byte glyphs excepted); -1 when code page 437 has no such character.
int cp437_from_unicode(char32_t cp);

}  // namespace zan
