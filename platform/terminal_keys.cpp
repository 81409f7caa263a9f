#include "platform/terminal_keys.h"

#define NCURSES_NOMACROS
#include <curses.h>

#include <algorithm>
#include <string>

#include "platform/cp437.h"
#include "platform/presenter.h"

namespace zan {

namespace {

constexpr int kNoKey = -1;

bool contains(const std::vector<int>& codes, int code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// PC scan codes of the function keys the terminal reports under curses names.
int function_key_code(int key, const TerminalKeyNames& names) {
  switch (key) {
    case KEY_LEFT: return kExtendedKey + 75;
    case KEY_RIGHT: return kExtendedKey + 77;
    case KEY_UP: return kExtendedKey + 72;
    case KEY_DOWN: return kExtendedKey + 80;
    case KEY_HOME: return kExtendedKey + 71;
    case KEY_END: return kExtendedKey + 79;
    case KEY_PPAGE: return kExtendedKey + 73;
    case KEY_NPAGE: return kExtendedKey + 81;
    case KEY_IC: return kExtendedKey + 82;
    case KEY_DC: return kExtendedKey + 83;
    case KEY_BACKSPACE: return 8;
    case KEY_ENTER: return 13;
    default: break;
  }
  if (contains(names.ctrl_left, key)) return kExtendedKey + 115;
  if (contains(names.ctrl_right, key)) return kExtendedKey + 116;
  return kNoKey;
}

int character_code(int c, const TerminalKeyNames& names) {
  if (c == '\n') return 13;
  if (c == 127) return 8;
  if (c < 128) return c;
  if (names.unicode) return cp437_from_unicode(static_cast<char32_t>(c));
  return c < 256 ? c : kNoKey;
}

// A control sequence that curses did not know, from the '[' or 'O' after its Esc:
// parameter and intermediate bytes (0x20..0x3F; none after 'O'), then one final byte.
// OSC (']') and DCS ('P') strings run to their terminator: BEL (OSC only) or ESC \.
// Returns the index of the last byte, or 0 when the input ends before it.
size_t sequence_end(const std::vector<TermInput>& input, size_t intro) {
  const int kind = input[intro].value;
  for (size_t j = intro + 1; j < input.size(); ++j) {
    const TermInput& in = input[j];
    if (in.function_key) return 0;
    if (kind == ']' || kind == 'P') {
      if (in.value == 7 && kind == ']') return j;
      if (in.value == kEsc) {
        return j + 1 < input.size() && !input[j + 1].function_key && input[j + 1].value == '\\' ? j + 1 : 0;
      }
      continue;
    }
    if (kind == '[' && in.value >= 0x20 && in.value <= 0x3F) continue;
    return in.value >= 0x40 && in.value <= 0x7E ? j : 0;
  }
  return 0;
}

// The keys among such sequences: arrows with and without Ctrl, Ins and Del.
int sequence_code(const std::vector<TermInput>& input, size_t intro, size_t end) {
  std::string text;
  for (size_t j = intro; j <= end; ++j) text.push_back(static_cast<char>(input[j].value));
  static const struct {
    const char* text;
    int code;
  } kSequences[] = {
      {"[D", 75},   {"[C", 77},   {"OD", 75},  {"OC", 77},  {"[1;5D", 115}, {"[1;5C", 116},
      {"[5D", 115}, {"[5C", 116}, {"Od", 115}, {"Oc", 116}, {"[2~", 82},    {"[3~", 83},
  };
  for (const auto& s : kSequences) {
    if (text == s.text) return kExtendedKey + s.code;
  }
  return kNoKey;
}

}  // namespace

std::vector<int> decode_keys(const std::vector<TermInput>& input, const TerminalKeyNames& names) {
  std::vector<int> keys;
  for (size_t i = 0; i < input.size(); ++i) {
    const TermInput& in = input[i];
    int code;
    if (in.function_key) {
      code = function_key_code(in.value, names);
    } else if (in.value == kEsc && i + 1 < input.size() && !input[i + 1].function_key &&
               input[i + 1].value >= '0' && input[i + 1].value <= '9') {
      // Alt+digit: the terminal sends Esc before the digit. Alt+1 is 120, ...,
      // Alt+9 is 128 and Alt+0, the key right of 9, is 129.
      int digit = input[++i].value - '0';
      code = kExtendedKey + (digit == 0 ? 129 : 119 + digit);
    } else if (in.value == kEsc && i + 1 < input.size() && !input[i + 1].function_key &&
               (input[i + 1].value == '[' || input[i + 1].value == 'O' || input[i + 1].value == ']' ||
                input[i + 1].value == 'P') &&
               sequence_end(input, i + 1) != 0) {
      // A sequence curses did not decode: its key if we know it, else nothing, but
      // never its bytes as typed text.
      size_t end = sequence_end(input, i + 1);
      code = sequence_code(input, i + 1, end);
      i = end;
    } else {
      code = character_code(in.value, names);
    }
    if (code != kNoKey) keys.push_back(code);
  }
  return keys;
}

}  // namespace zan
