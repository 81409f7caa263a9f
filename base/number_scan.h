// Number scanning for parameter lines and file lines. The numbers follow the
// standard decimal form only: optional blanks, an optional sign, digits with an
// optional point, an optional exponent. Words such as "inf" or "nan" and hexadecimal
// forms are not numbers here, so a file cannot smuggle a NaN into the model.
#pragma once

namespace zan {

/// Reads a decimal number at p (after blanks) and advances p past it. Returns false
/// and leaves p and v unchanged when p does not start with a number. A number too
/// large for a double gives an infinity; callers judge finiteness themselves.
bool scan_double(const char*& p, double& v);

/// Reads a decimal integer at p (after blanks: optional sign, digits) and advances p.
/// Returns false and leaves p and v unchanged when there is none. A value beyond the
/// range of long is clamped to it, so a range check by the caller still refuses it.
bool scan_long(const char*& p, long& v);

/// The value a caller takes from the start of a text: the number, or 0 when the text
/// does not start with one.
double leading_number(const char* text);

}  // namespace zan
