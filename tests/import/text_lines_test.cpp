// Decoding of export text and the number fields of their rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/text_lines.h"

namespace zan {
namespace {

TEST(ImportText, EncodingsComeOutAsTheSameUtf8Lines) {
  // The literal is split before the A because a hex escape takes in every hex digit that follows,
  // so \xB5A would be read as one escape; latin_mu is split for the same reason.
  const std::string want =
      "E/V;I/\xC2\xB5"
      "A";  // µ in UTF-8
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Widens each input byte to one 16-bit unit with a zero high byte, which is right only for
  // Latin-1 input: B5 becomes B5 00 little-endian or 00 B5 big-endian.
  auto utf16 = [](const std::string& ascii, bool big, bool mark) {
    std::string s = mark ? (big ? std::string("\xFE\xFF", 2) : std::string("\xFF\xFE", 2)) : std::string();
    for (unsigned char c : ascii) {
      // µ is U+00B5 in UTF-16
      const char lo = static_cast<char>(c);
      if (big)
        s += std::string(1, '\0') + lo;
      else
        s += std::string(1, lo) + '\0';
    }
    return s;
  };
  const std::string latin_mu =
      "E/V;I/\xB5"
      "A";
  const Case cases[] = {
      {"UTF-8", want},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + want},
      {"UTF-16 little-endian with a mark", utf16(latin_mu, false, true)},
      {"UTF-16 big-endian with a mark", utf16(latin_mu, true, true)},
      {"UTF-16 little-endian without a mark", utf16(latin_mu + "\r\n0;1\r\n", false, false)},
  };
  for (const Case& c : cases) {
    // The lines are views that own no characters, so the decoded text is kept in a variable that
    // outlives them.
    const std::string text = decode_text(c.bytes);
    const std::vector<std::string_view> lines = split_lines(text);
    ASSERT_FALSE(lines.empty()) << c.what;
    EXPECT_EQ(std::string(lines[0]), want) << c.what;
  }
}

TEST(ImportText, LineEndsOfEveryKind) {
  // CR LF counts as one line end, a lone CR or LF as one each, so only the doubled CR LF after d
  // yields an empty line.
  const std::vector<std::string_view> lines = split_lines("a\r\nb\nc\rd\r\n\r\ne");
  const std::vector<std::string_view> want = {"a", "b", "c", "d", "", "e"};
  EXPECT_EQ(lines, want);
  // A trailing separator adds no empty field, but two in a row do.
  EXPECT_EQ(split_fields("1;2;", ';'), (std::vector<std::string_view>{"1", "2"}));
  EXPECT_EQ(split_fields("1;;3", ';'), (std::vector<std::string_view>{"1", "", "3"}));
}

TEST(ImportText, NumberFields) {
  struct Case {
    const char* field;
    bool comma;
    NumberField result;
    double value;
  };
  // The comma flag decides 4,25: with it, +4,25E+001 is 4.25 times 10; without it the field is
  // Text, not 4. 1e999 exceeds a double's range.
  const Case cases[] = {
      {"1.5e-3", false, NumberField::Ok, 1.5e-3},  {" -2 ", false, NumberField::Ok, -2},
      {"+4,25E+001", true, NumberField::Ok, 42.5}, {"4,25", false, NumberField::Text, 0},
      {"", false, NumberField::Empty, 0},          {"abc", false, NumberField::Text, 0},
      {"1.5x", false, NumberField::Text, 0},       {"nan", false, NumberField::NotFinite, 0},
      {"-inf", false, NumberField::NotFinite, 0},  {"1e999", false, NumberField::NotFinite, 0},
  };
  for (const Case& c : cases) {
    double v = 0;
    EXPECT_EQ(parse_number(c.field, c.comma, v), c.result) << c.field;
    if (c.result == NumberField::Ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.field;
    }
  }
}

}  // namespace
}  // namespace zan
