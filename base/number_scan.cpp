#include "base/number_scan.h"

#include <cstdlib>
#include <string>

namespace zan {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

const char* skip_blanks(const char* p) {
  while (is_blank(*p)) ++p;
  return p;
}

// End of the longest decimal number starting at p, or p itself when there is none.
// An exponent counts only when it has digits ("1e" is the number 1 followed by "e").
const char* decimal_end(const char* p) {
  const char* q = p;
  if (*q == '+' || *q == '-') ++q;
  const char* digits = q;
  while (is_digit(*q)) ++q;
  bool any = q != digits;
  if (*q == '.') {
    ++q;
    const char* frac = q;
    while (is_digit(*q)) ++q;
    any = any || q != frac;
  }
  if (!any) return p;
  if (*q == 'e' || *q == 'E') {
    const char* e = q + 1;
    if (*e == '+' || *e == '-') ++e;
    if (is_digit(*e)) {
      while (is_digit(*e)) ++e;
      q = e;
    }
  }
  return q;
}

}  // namespace

bool scan_double(const char*& p, double& v) {
  const char* start = skip_blanks(p);
  const char* end = decimal_end(start);
  if (end == start) return false;
  // strtod reads the validated text alone, so it never reaches past the number.
  std::string text(start, end);
  v = std::strtod(text.c_str(), nullptr);
  p = end;
  return true;
}

bool scan_long(const char*& p, long& v) {
  const char* start = skip_blanks(p);
  const char* q = start;
  if (*q == '+' || *q == '-') ++q;
  if (!is_digit(*q)) return false;
  while (is_digit(*q)) ++q;
  std::string text(start, q);
  v = std::strtol(text.c_str(), nullptr, 10);
  p = q;
  return true;
}

double leading_number(const char* text) {
  double v = 0;
  return scan_double(text, v) ? v : 0.0;
}

}  // namespace zan
