/*
 * Translates single code-page-437 bytes for a terminal, and typed Unicode characters back to
 * bytes, by lookup in two constant tables. The UTF-8 table serves both Unicode directions: one
 * call decodes the entry of a byte, the reverse call decodes entry after entry until one matches.
 * The ASCII look-alikes come from their own table, which must stay in step with the first. There
 * is no changing state, so calls need no order.
 */
#include "platform/cp437.h"

namespace zan {

namespace {

// One row per 16 bytes; the source is UTF-8, and so is every literal here.
const char* const kUtf8[256] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀",  "♪", "♫",  "☼",        "►", "◄", "↕", "‼",
    "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼", " ",  "!", "\"", "#",        "$", "%", "&", "'",
    "(", ")", "*", "+", ",", "-", ".", "/", "0", "1", "2", "3", "4",  "5", "6",  "7",        "8", "9", ":", ";",
    "<", "=", ">", "?", "@", "A", "B", "C", "D", "E", "F", "G", "H",  "I", "J",  "K",        "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^",  "_",        "`", "a", "b", "c",
    "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p",  "q", "r",  "s",        "t", "u", "v", "w",
    "x", "y", "z", "{", "|", "}", "~", "⌂", "Ç", "ü", "é", "â", "ä",  "à", "å",  "ç",        "ê", "ë", "è", "ï",
    "î", "ì", "Ä", "Å", "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ",  "Ö", "Ü",  "¢",        "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼",  "¡", "«",  "»",        "░", "▒", "▓", "│",
    "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐", "└",  "┴", "┬",  "├",        "─", "┼", "╞", "╟",
    "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧", "╨", "╤", "╥", "╙", "╘",  "╒", "╓",  "╫",        "╪", "┘", "┌", "█",
    "▄", "▌", "▐", "▀", "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ",  "Θ", "Ω",  "δ",        "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ",  "²", "■",  "\xc2\xa0",
};

// Look-alikes for a terminal that cannot show Unicode: box lines become - | + and
// shades the block #, Greek letters their Latin cousins, accented letters bare.
const char kAscii[257] =
    " oo******oo*****><|!PS_|^v><L-^v"
    " !\"#$%&'()*+,-./0123456789:;<=>?"
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"
    "aiounNao?--%%!<>###|++++++|+++++"
    "++++-++++++++=+++++++++++++#####"
    "aBGpSsutFOOd8fen=+><()/~o..Vn2# ";

// Decodes the one UTF-8 character of a table entry.
char32_t decode_utf8(const char* s) {
  // Where char is signed, a lead byte such as 0xE2 would be negative and pass the ASCII test
  // below.
  const auto* u = reinterpret_cast<const unsigned char*>(s);
  if (u[0] < 0x80) return u[0];
  if (u[0] < 0xE0) return char32_t(u[0] & 0x1F) << 6 | (u[1] & 0x3F);
  // Byte 1 is stored as E2 98 BA: 0x2000 | 0x600 | 0x3A gives U+263A.
  if (u[0] < 0xF0) return char32_t(u[0] & 0x0F) << 12 | char32_t(u[1] & 0x3F) << 6 | (u[2] & 0x3F);
  return char32_t(u[0] & 0x07) << 18 | char32_t(u[1] & 0x3F) << 12 | char32_t(u[2] & 0x3F) << 6 | (u[3] & 0x3F);
}

}  // namespace

char32_t cp437_to_unicode(uint8_t ch) { return decode_utf8(kUtf8[ch]); }

// The search starts at 0x80, so U+00C7 gives 128 at once, while U+263A, the glyph of byte 1, gives
// -1. Control codes below 32 pass through unchanged.
int cp437_from_unicode(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  for (int b = 0x80; b < 256; ++b) {
    if (cp437_to_unicode(static_cast<uint8_t>(b)) == cp) return b;
  }
  return -1;
}

const char* cp437_to_utf8(uint8_t ch) { return kUtf8[ch]; }

// A uint8_t index cannot leave the 256 characters; the array's 257th element is the terminating
// NUL.
char cp437_to_ascii(uint8_t ch) { return kAscii[ch]; }

}  // namespace zan
