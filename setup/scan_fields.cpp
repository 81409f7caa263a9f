#include "setup/scan_fields.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

namespace zan {

namespace {

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The decimal number at p (after blanks) as text: sign, digits with an optional point,
// an optional exponent. Empty when p does not start with one. Words such as "inf" or
// "nan" and hexadecimal forms are no numbers here.
std::string decimal_at(const char*& p, bool integer_only) {
  const char* q = p;
  while (*q && is_blank(*q)) ++q;
  const char* start = q;
  if (*q == '+' || *q == '-') ++q;
  bool digits = false;
  while (is_digit(*q)) ++q, digits = true;
  if (!integer_only && *q == '.') {
    ++q;
    while (is_digit(*q)) ++q, digits = true;
  }
  if (!digits) return std::string();
  if (!integer_only && (*q == 'e' || *q == 'E')) {
    const char* e = q + 1;
    if (*e == '+' || *e == '-') ++e;
    if (is_digit(*e)) {
      while (is_digit(*e)) ++e;
      q = e;
    }
  }
  p = q;
  return std::string(start, q);
}

}  // namespace

ScanFields& ScanFields::integer(long& v) {
  if (!ok_) return *this;
  std::string text = decimal_at(p_, true);
  if (text.empty()) {
    ok_ = false;
    return *this;
  }
  v = std::strtol(text.c_str(), nullptr, 10);  // saturates at LONG_MIN / LONG_MAX
  ++count_;
  return *this;
}

ScanFields& ScanFields::integer(int16_t& v) {
  long wide = 0;
  int before = count_;
  integer(wide);
  if (count_ != before) {
    if (wide > INT16_MAX) wide = INT16_MAX;
    if (wide < INT16_MIN) wide = INT16_MIN;
    v = static_cast<int16_t>(wide);
  }
  return *this;
}

ScanFields& ScanFields::real(double& v) {
  if (!ok_) return *this;
  std::string text = decimal_at(p_, false);
  if (text.empty()) {
    ok_ = false;
    return *this;
  }
  double r = std::strtod(text.c_str(), nullptr);
  // A number beyond the range of the type is no number: no infinity is typed in.
  if (!std::isfinite(r)) {
    ok_ = false;
    return *this;
  }
  v = r;
  ++count_;
  return *this;
}

ScanFields& ScanFields::real(float& v) {
  if (!ok_) return *this;
  std::string text = decimal_at(p_, false);
  if (text.empty()) {
    ok_ = false;
    return *this;
  }
  // Straight to single precision, as "%g" converts, without a detour through double.
  float r = std::strtof(text.c_str(), nullptr);
  if (!std::isfinite(r)) {
    ok_ = false;
    return *this;
  }
  v = r;
  ++count_;
  return *this;
}

}  // namespace zan
