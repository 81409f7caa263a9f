// Turning what the terminal sends into the program's key codes: a plain key is its
// byte (Enter 13, Backspace 8, Esc 27), an extended key kExtendedKey + its PC scan code
// (75 Left, 77 Right, 115 Ctrl+Left, 116 Ctrl+Right, 82 Ins, 83 Del, 120..129
// Alt+1..Alt+0). The input is what ncurses' wget_wch returned, one entry per call.
#pragma once

#include <vector>

namespace zan {

/// One result of wget_wch: a character, or a function key (KEY_LEFT, ...).
struct TermInput {
  bool function_key = false;
  int value = 0;  // the character's code point, or the curses key code

  static TermInput ch(int c) { return TermInput{false, c}; }
  static TermInput key(int code) { return TermInput{true, code}; }
};

/// What the terminal in use calls its keys beyond the fixed curses codes.
struct TerminalKeyNames {
  /// Key codes that mean Ctrl+Left / Ctrl+Right (the terminfo kLFT5 / kRIT5 keys and
  /// the sequences defined for the common terminals).
  std::vector<int> ctrl_left;
  std::vector<int> ctrl_right;
  /// Characters arrive as Unicode (a UTF-8 locale) and are turned back into code
  /// page 437; otherwise a character is taken as the byte it is.
  bool unicode = true;
};

/// The program's key codes for a run of input that arrived together. An Esc directly
/// followed by a digit is Alt with that digit; a complete control sequence curses did
/// not decode (CSI, SS3, OSC, DCS) is its key when it is one of ours and nothing
/// otherwise, never its bytes as text; any other Esc is the Esc key. Input
/// with no key code of the program (an unknown function key, a character that code
/// page 437 lacks) gives nothing.
std::vector<int> decode_keys(const std::vector<TermInput>& input, const TerminalKeyNames& names);

}  // namespace zan
