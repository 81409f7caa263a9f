// Text of an instrument export as lines: the bytes are decoded from UTF-8 (with or
// without a byte-order mark) or UTF-16 (either byte order, told by the mark or by the
// zero bytes of ASCII text) into UTF-8, and split at LF, CR LF or a lone CR.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zan {

/// The bytes as UTF-8 text without a byte-order mark. A NUL byte of a file that is not
/// UTF-16 stays in the text (the readers refuse it as they refuse any stray byte).
std::string decode_text(std::string_view bytes);

/// Appends one code point as UTF-8.
void put_utf8(std::string& out, uint32_t c);

/// The lines of a text, without their line ends.
std::vector<std::string_view> split_lines(std::string_view text);

/// The text without leading and trailing blanks (space, tab, U+FEFF).
std::string_view trim(std::string_view s);

/// The fields of a line cut at sep; a trailing separator adds no field.
std::vector<std::string_view> split_fields(std::string_view line, char sep);

/// Lower-case ASCII copy (other bytes unchanged).
std::string lower(std::string_view s);

/// True when s begins with prefix, compared without regard to ASCII case.
bool starts_with_nocase(std::string_view s, std::string_view prefix);

enum class NumberField { Ok, Empty, Text, NotFinite };

/// A whole field as a number: blanks around it are allowed, a decimal comma is read as
/// a point when decimal_comma is set. Ok only for a finite number that fills the field.
NumberField parse_number(std::string_view field, bool decimal_comma, double& value);

/// A header's number, written with a decimal point or else a decimal comma; NaN when
/// the field is no finite number.
double header_number(std::string_view field);

}  // namespace zan
