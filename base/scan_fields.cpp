#include "base/scan_fields.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "base/number_scan.h"

namespace zan {

ScanFields& ScanFields::integer(long& v) {
  if (ok_ && scan_long(p_, v)) {
    ++count_;
  } else {
    ok_ = false;
  }
  return *this;
}

ScanFields& ScanFields::integer(int16_t& v) {
  long wide = 0;
  const int before = count_;
  integer(wide);
  if (count_ != before) {
    if (wide > INT16_MAX) wide = INT16_MAX;
    if (wide < INT16_MIN) wide = INT16_MIN;
    v = static_cast<int16_t>(wide);
  }
  return *this;
}

ScanFields& ScanFields::real(double& v) {
  const char* start = p_;
  double r = 0;
  // A number beyond the range of the type is no number: no infinity is typed in.
  if (ok_ && scan_double(p_, r) && std::isfinite(r)) {
    v = r;
    ++count_;
  } else {
    p_ = start;
    ok_ = false;
  }
  return *this;
}

ScanFields& ScanFields::real(float& v) {
  const char* start = p_;
  double checked = 0;
  if (ok_ && scan_double(p_, checked)) {
    // Straight to single precision, as "%g" converts, without a detour through double.
    const float r = std::strtof(std::string(start, p_).c_str(), nullptr);
    if (std::isfinite(r)) {
      v = r;
      ++count_;
      return *this;
    }
  }
  p_ = start;
  ok_ = false;
  return *this;
}

}  // namespace zan
