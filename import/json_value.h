// A small JSON reader for the PalmSens session files: the whole text into a tree of
// values. Nesting deeper than kMaxJsonDepth is refused, so no input can exhaust the
// stack; numbers are read as doubles, strings keep their escapes decoded to UTF-8.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zan {

constexpr int kMaxJsonDepth = 64;

struct JsonValue {
  enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<JsonValue> items;   // Array; Object: the members' values, in file order
  std::vector<std::string> keys;  // Object: the members' keys, one per entry of items

  /// The member of an object by key; nullptr when absent or not an object.
  const JsonValue* get(std::string_view key) const;
};

/// Parses a whole JSON text (blanks around it allowed); false on any fault, with the
/// byte offset of the fault in *where.
bool parse_json(std::string_view text, JsonValue& out, size_t* where);

}  // namespace zan
