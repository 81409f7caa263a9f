/*
 * Checks the two translations of a code page 437 byte, to UTF-8 and to plain ASCII: first exact
 * results for chosen bytes, then the form of the result for all 256.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace zan {
namespace {

struct Cp437Case {
  uint8_t byte;
  const char* utf8;
  char ascii;
};

TEST(Cp437, SymbolsOfTheScreensAndTheirLookAlikes) {
  // Look-alikes may be shared: 0xDA and 0xF1 both give '+'.
  const Cp437Case cases[] = {
      {0xE0, "α", 'a'}, {0xC4, "─", '-'}, {0xFE, "■", '#'},   {0xFB, "√", 'V'}, {0xE7, "τ", 't'},
      {0xEA, "Ω", 'O'}, {0xAB, "½", '%'}, {0xB3, "│", '|'},   {0xDA, "┌", '+'}, {0xCD, "═", '='},
      {0xE6, "µ", 'u'}, {0xF8, "°", 'o'}, {0xF1, "±", '+'},   {0xFD, "²", '2'}, {0x01, "☺", 'o'},
      {0x7F, "⌂", '^'}, {'A', "A", 'A'},  {'\\', "\\", '\\'}, {0x00, " ", ' '}, {0xFF, "\xc2\xa0", ' '},
  };
  for (const Cp437Case& c : cases) {
    EXPECT_STREQ(cp437_to_utf8(c.byte), c.utf8) << "byte " << int(c.byte);
    EXPECT_EQ(cp437_to_ascii(c.byte), c.ascii) << "byte " << int(c.byte);
  }
}

// Every byte must give one well-formed UTF-8 character and a printable ASCII one, so
// that nothing the console holds can garble the terminal.
TEST(Cp437, EveryByteIsOneCharacterOnEitherTerminal) {
  for (int b = 0; b < 256; ++b) {
    // Unsigned, because a lead byte such as 0xE2 would be negative in a signed char and pass for
    // ASCII below.
    const unsigned char* s = reinterpret_cast<const unsigned char*>(cp437_to_utf8(uint8_t(b)));
    size_t n = std::strlen(reinterpret_cast<const char*>(s));
    ASSERT_GE(n, 1u) << b;
    // The lead byte fixes the length: 0xE2 calls for 3 bytes. A stray continuation byte (0x80 to
    // 0xBF) gives 0, which n >= 1 can never equal.
    size_t expect = s[0] < 0x80 ? 1 : s[0] >= 0xF0 ? 4 : s[0] >= 0xE0 ? 3 : s[0] >= 0xC0 ? 2 : 0;
    ASSERT_EQ(n, expect) << "byte " << b;
    for (size_t i = 1; i < n; ++i) EXPECT_EQ(s[i] & 0xC0, 0x80) << "byte " << b;
    if (b >= 32 && b < 127) {
      EXPECT_EQ(n, 1u) << "byte " << b;
    }
    char a = cp437_to_ascii(uint8_t(b));
    EXPECT_TRUE(a >= 32 && a < 127) << "byte " << b;
    if (b >= 32 && b < 127) {
      EXPECT_EQ(a, char(b));
    }
  }
}

}  // namespace
}  // namespace zan
