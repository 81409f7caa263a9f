/*
 * Feeds decode_keys lists of curses input, both characters and key codes, and compares the key
 * codes it returns with the expected ones. No terminal is opened: the inputs are built by hand,
 * and the codes that curses would assign at run time are passed in through TerminalKeyNames.
 */
#include "platform/terminal_keys.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <gtest/gtest.h>

#include "platform/presenter.h"

namespace zan {
namespace {

// Above KEY_MAX, so these cannot equal one of curses' own KEY_ constants and are recognised only
// through names().
constexpr int kCtrlLeftName = KEY_MAX + 11;  // codes curses gives kLFT5 / kRIT5 at run time
constexpr int kCtrlRightName = KEY_MAX + 12;

TerminalKeyNames names() {
  TerminalKeyNames n;
  n.ctrl_left = {kCtrlLeftName};
  n.ctrl_right = {kCtrlRightName};
  return n;
}

std::vector<TermInput> chars(const char* s) {
  std::vector<TermInput> in;
  // Without the cast, a byte above 127 could turn negative where char is signed. The loop ends at
  // the first NUL, so a case cannot contain one.
  for (; *s; ++s) in.push_back(TermInput::ch(static_cast<unsigned char>(*s)));
  return in;
}

struct KeyCase {
  const char* what;
  std::vector<TermInput> input;
  std::vector<int> keys;
};

TEST(TerminalKeys, DecodesToTheProgramCodes) {
  // Added to the second code of an extended key, so that Left (X + 75) stays distinct from the
  // letter 'K', which is 75.
  const int X = kExtendedKey;
  // An octal escape takes at most three digits, so "\0335" is Esc followed by '5', which decodes
  // to X + 124 (Alt+1 is X + 120). Complete sequences that are not known vanish whole, while
  // unfinished ones come back as single keys, Esc first. In "Esc Esc digit" the first Esc stands
  // alone and the second joins the digit.
  const KeyCase cases[] = {
      {"printable", chars("aZ1 "), {'a', 'Z', '1', ' '}},
      {"Enter as CR, LF and KEY_ENTER",
       {TermInput::ch('\r'), TermInput::ch('\n'), TermInput::key(KEY_ENTER)},
       {13, 13, 13}},
      {"Backspace in its three forms",
       {TermInput::key(KEY_BACKSPACE), TermInput::ch(127), TermInput::ch(8)},
       {8, 8, 8}},
      {"lone Esc", chars("\033"), {27}},
      {"Esc then a letter", chars("\033x"), {27, 'x'}},
      {"arrows", {TermInput::key(KEY_LEFT), TermInput::key(KEY_RIGHT)}, {X + 75, X + 77}},
      {"Ctrl+arrows by terminfo name",
       {TermInput::key(kCtrlLeftName), TermInput::key(kCtrlRightName)},
       {X + 115, X + 116}},
      {"Ins and Del", {TermInput::key(KEY_IC), TermInput::key(KEY_DC)}, {X + 82, X + 83}},
      {"Alt+1, Alt+9, Alt+0", chars("\0331\0339\0330"), {X + 120, X + 128, X + 129}},
      {"Alt+digit between keys", chars("a\0335b"), {'a', X + 124, 'b'}},
      {"Esc Esc digit", chars("\033\0332"), {27, X + 121}},
      {"unknown function key dropped", {TermInput::key(KEY_F(12)), TermInput::ch('q')}, {'q'}},
      {"raw Ctrl+Left/Right sequences", chars("\033[1;5D\033[1;5C"), {X + 115, X + 116}},
      {"raw arrows, Ins, Del", chars("\033[D\033OC\033[2~\033[3~"), {X + 75, X + 77, X + 82, X + 83}},
      {"unknown sequence swallowed", chars("\033[15~k"), {'k'}},
      {"CSI with intermediate bytes swallowed", chars("\033[0 qk"), {'k'}},
      {"SS3 function key swallowed", chars("\033OPk"), {'k'}},
      {"OSC up to BEL swallowed", chars("\033]0;t\007k"), {'k'}},
      {"OSC up to ESC \\ swallowed", chars("\033]11;rgb:0/0/0\033\\k"), {'k'}},
      {"DCS swallowed", chars("\033P1$r0m\033\\k"), {'k'}},
      {"unterminated OSC stays keys", chars("\033]0;t"), {27, ']', '0', ';', 't'}},
      {"Esc [ without a final byte", chars("\033["), {27, '['}},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(decode_keys(c.input, names()), c.keys) << c.what;
  }
}

TEST(TerminalKeys, TypedUnicodeBecomesCodePage437) {
  TerminalKeyNames n = names();
  // Four characters go in and three codes come out; 0x00B5 comes last to show that decoding
  // carries on after the dropped one.
  std::vector<TermInput> in = {TermInput::ch(0x00E9), TermInput::ch(0x03B1), TermInput::ch(0x20AC),
                               TermInput::ch(0x00B5)};
  // é is 0x82, α 0xE0; the euro sign has no place in code page 437 and is dropped.
  EXPECT_EQ(decode_keys(in, n), (std::vector<int>{0x82, 0xE0, 0xE6}));
  // The same 0xE9 that gave 0x82 above must now pass through unchanged.
  n.unicode = false;  // a single-byte locale: the byte as it came
  EXPECT_EQ(decode_keys({TermInput::ch(0xE9)}, n), (std::vector<int>{0xE9}));
}

}  // namespace
}  // namespace zan
