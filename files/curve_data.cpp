/*
 * Converts curve numbers to and from little-endian float32 bytes, and fills a curve's arrays from
 * binary blocks or text rows. Both readers take the point count from c.nexp, pass potentials
 * through volts_to_mv, and set eexp_known only after the last point is accepted; a refusal midway
 * leaves the earlier points stored.
 */
#include "files/curve_data.h"

#include <cmath>
#include <cstring>

#include "base/scan_fields.h"
#include "files/text_lines.h"
#include "model/curves.h"

namespace zan {

void FloatWriter::put(float v) {
  ++count_;
  if (!f_) return;
  // kBytes is a multiple of 4, so the buffer fills exactly after 1024 numbers and none straddles
  // two blocks.
  if (used_ == kBytes) flush();
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  unsigned char* b = buf_ + used_;
  b[0] = static_cast<unsigned char>(bits);
  b[1] = static_cast<unsigned char>(bits >> 8);
  b[2] = static_cast<unsigned char>(bits >> 16);
  b[3] = static_cast<unsigned char>(bits >> 24);
  used_ += 4;
}

void FloatWriter::flush() {
  if (used_ > 0 && f_) std::fwrite(buf_, 1, static_cast<size_t>(used_), f_);
  used_ = 0;
}

float get_float_le(const unsigned char* p) {
  uint32_t bits = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                  static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

bool volts_to_mv(double volts, int16_t& mv) {
  // Halves round upward: -0.0625 V gives floor(-62.5 + 0.5) = -62.
  double r = std::floor(volts * 1000.0 + 0.5);
  // Negated so that NaN, which fails both comparisons, is refused before the cast.
  if (!(r >= INT16_MIN && r <= INT16_MAX)) return false;
  mv = static_cast<int16_t>(r);
  return true;
}

bool read_binary_blocks(std::FILE* f, CurveBuffers& c) {
  const int n = c.nexp;
  std::string block(static_cast<size_t>(8) * n, '\0');
  if (std::fread(block.data(), 1, block.size(), f) != block.size()) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(block.data());
  for (int i = 0; i < n; ++i) {
    const float current = get_float_le(p + 4 * i);
    if (!std::isfinite(current)) return false;
    c.iexp[i] = current;
    // Potentials follow all n currents: with n = 100 the first starts at byte 400.
    if (!volts_to_mv(get_float_le(p + 4 * (n + i)), c.epot[i])) return false;
    c.eexp[i] = c.epot[i];
  }
  c.eexp_known = 1;
  return true;
}

bool read_text_rows(std::FILE* f, CurveBuffers& c) {
  const std::string data = rest_of(f);
  ScanFields in(data.c_str());
  for (int i = 0; i < c.nexp; ++i) {
    float current = 0, volts = 0, skipped = 0;
    const int before = in.count();
    in.real(current).real(volts);
    // The time is read after this check, so a last row without one still passes.
    if (in.count() != before + 2) return false;
    in.real(skipped);
    c.iexp[i] = current;
    if (!volts_to_mv(volts, c.epot[i])) return false;
    c.eexp[i] = c.epot[i];
  }
  c.eexp_known = 1;
  return true;
}

}  // namespace zan
