/*
 * Reads JSON text by recursive descent into a tree of JsonValue nodes. All the Parser methods
 * share one position p, which moves only forward and ends up as the offset parse_json reports.
 * value picks the kind from the first character and calls container for nested data, which calls
 * value again one level deeper. The first false travels straight up and ends the parse.
 */
#include "import/json_value.h"

#include <charconv>
#include <cstdint>

#include "import/text_lines.h"

namespace zan {

const JsonValue* JsonValue::get(std::string_view key) const {
  if (kind != Object) return nullptr;
  // With a duplicate key the first member in file order wins.
  for (size_t i = 0; i < keys.size() && i < items.size(); ++i)
    if (keys[i] == key) return &items[i];
  return nullptr;
}

namespace {

struct Parser {
  std::string_view s;
  size_t p = 0;

  void blanks() {
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t' || s[p] == '\n' || s[p] == '\r')) ++p;
  }
  bool literal(std::string_view word) {
    // Nothing is consumed on a mismatch, so value can try one word after another from the same
    // place.
    if (s.substr(p, word.size()) != word) return false;
    p += word.size();
    return true;
  }
  bool hex4(uint32_t& v) {
    if (p + 4 > s.size()) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = s[p++];
      v <<= 4;
      if (c >= '0' && c <= '9')
        v |= static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f')
        v |= static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        v |= static_cast<uint32_t>(c - 'A' + 10);
      else
        return false;
    }
    return true;
  }
  bool string(std::string& out) {
    if (p >= s.size() || s[p] != '"') return false;
    ++p;
    while (p < s.size()) {
      const char c = s[p++];
      if (c == '"') return true;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (p >= s.size()) return false;
      const char e = s[p++];
      switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          uint32_t v;
          if (!hex4(v)) return false;
          // Characters above U+FFFF come as two escapes that are joined here. For D83D and DE00,
          // 0x3D shifted left by 10 is 0xF400; with 0x10000 and the low part 0x200 that gives
          // 0x1F600.
          if (v >= 0xD800 && v < 0xDC00 && p + 1 < s.size() && s[p] == '\\' && s[p + 1] == 'u') {
            p += 2;
            uint32_t w;
            if (!hex4(w)) return false;
            v = (w >= 0xDC00 && w < 0xE000) ? 0x10000 + ((v - 0xD800) << 10) + (w - 0xDC00) : 0xFFFD;
          } else if (v >= 0xD800 && v < 0xE000) {
            // Half of a pair on its own is no character, so the replacement character U+FFFD
            // stands in for it.
            v = 0xFFFD;
          }
          put_utf8(out, v);
          break;
        }
        default: return false;
      }
    }
    return false;
  }
  bool number(double& v) {
    const size_t start = p;
    while (p < s.size() && (s[p] == '-' || s[p] == '+' || s[p] == '.' || s[p] == 'e' || s[p] == 'E' ||
                            (s[p] >= '0' && s[p] <= '9')))
      ++p;
    if (p == start) return false;
    const auto r = std::from_chars(s.data() + start, s.data() + p, v);
    // The loop above only gathers characters a number may contain; from_chars judges them and must
    // use them all. So "1-2" fails because it stops at the second sign, and 1e999 fails as out of
    // range.
    return r.ec == std::errc() && r.ptr == s.data() + p;
  }
  bool at(char c) const { return p < s.size() && s[p] == c; }

  // An object ("key": value, ...) or an array (value, ...), from its opening bracket.
  bool container(JsonValue& v, int depth) {
    const bool object = s[p] == '{';
    const char close = object ? '}' : ']';
    v.kind = object ? JsonValue::Object : JsonValue::Array;
    ++p;
    blanks();
    // The empty case is settled before the loop, which insists on a member after every comma; "[]"
    // passes while "[1,]" is refused.
    if (at(close)) {
      ++p;
      return true;
    }
    for (;;) {
      if (object) {
        blanks();
        std::string key;
        if (!string(key)) return false;
        blanks();
        if (!at(':')) return false;
        ++p;
        v.keys.push_back(std::move(key));
      }
      // The element is added first and parsed in place. The reference stays valid because the
      // nested call appends only to that element's own lists.
      v.items.emplace_back();
      if (!value(v.items.back(), depth + 1)) return false;
      blanks();
      if (at(',')) {
        ++p;
        continue;
      }
      if (!at(close)) return false;
      ++p;
      return true;
    }
  }

  bool value(JsonValue& v, int depth) {
    // The outermost value has depth 0, so depth 64 is still read and 65 is refused.
    if (depth > kMaxJsonDepth) return false;
    blanks();
    if (p >= s.size()) return false;
    const char c = s[p];
    if (c == '{' || c == '[') return container(v, depth);
    if (c == '"') {
      v.kind = JsonValue::String;
      return string(v.text);
    }
    if (literal("true")) {
      v.kind = JsonValue::Bool;
      v.boolean = true;
      return true;
    }
    if (literal("false")) {
      v.kind = JsonValue::Bool;
      return true;
    }
    // Kind is already Null, since each node arrives here freshly constructed.
    if (literal("null")) return true;
    // Any other character ends up here too, and number refuses it when it finds no digits or signs
    // to gather.
    v.kind = JsonValue::Number;
    return number(v.number);
  }
};

}  // namespace

bool parse_json(std::string_view text, JsonValue& out, size_t* where) {
  Parser ps{text};
  // Clears a reused tree, as the parser only appends. After a failure out holds the part read so
  // far.
  out = JsonValue();
  bool ok = ps.value(out, 0);
  if (ok) {
    ps.blanks();
    // PalmSens writes nothing after the object; a stray NUL (the end of a UTF-16 text
    // padded out) is let pass.
    while (ps.p < text.size() && text[ps.p] == '\0') ++ps.p;
    // Anything left after the value makes the whole text invalid, with the offset pointing at it.
    ok = ps.p == text.size();
  }
  if (where) *where = ps.p;
  return ok;
}

}  // namespace zan
