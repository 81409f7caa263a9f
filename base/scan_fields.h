// Reading the numeric fields of a typed line the way the C scan formats "%d", "%lg"
// and "%g" read them: leading blanks skipped, one number per field, fields separated
// by blanks. The first field that is not a number ends the scan, so it and every later
// field keep the values the caller preset.
#pragma once

#include <cstdint>

namespace zan {

class ScanFields {
 public:
  explicit ScanFields(const char* text) : p_(text) {}

  /// "%d" into a 16-bit field: a decimal integer. A number beyond the 16-bit range
  /// is stored saturated, so that a range check by the caller still refuses it.
  ScanFields& integer(int16_t& v);
  /// "%d" into a wider integer.
  ScanFields& integer(long& v);
  /// "%lg": a decimal real, 64-bit. A number beyond the range of the type fails the
  /// field like a word does.
  ScanFields& real(double& v);
  /// "%g": a decimal real read as a 32-bit float.
  ScanFields& real(float& v);

  /// True while every field so far was a number.
  bool ok() const { return ok_; }
  /// Number of fields read.
  int count() const { return count_; }

 private:
  const char* p_;
  bool ok_ = true;
  int count_ = 0;
};

}  // namespace zan
