#include "plot/tick_step.h"

#include <cmath>

namespace zan {

namespace {

// The tenths of the mantissa, rounded upwards. 10 x 10^f carries rounding noise: from
// log10 and pow (a step of exactly 200 mV comes out as 2.0000000000000004 tenths and
// would be rounded up to 300) and from the 32-bit ranges (-0.1 .. 0.7 s spans
// 0.80000001 s, which would give 0.2 s ticks instead of 0.1 s). A value within a
// millionth of a whole number is taken as the whole number.
double mantissa_tenths(double f) {
  double tenths = 10.0 * std::pow(10.0, f);
  double whole = std::nearbyint(tenths);
  if (std::fabs(tenths - whole) <= 1e-6 * tenths) return whole;
  return std::ceil(tenths);
}

}  // namespace

TickStep tick_step(double span, int divisions, Axis axis) {
  TickStep result;
  if (!std::isfinite(span) || span <= 0) return result;
  if (divisions < 1) divisions = 1;
  double e = std::log10(span / divisions);
  double p = std::trunc(e);
  double f = e - p;
  if (axis == Axis::X && f > 0) {
    f -= 1;
    p += 1;
  } else if (axis == Axis::Y && f < 0) {
    f += 1;
    p -= 1;
  }
  // step = 10^p x tenths / 10, written as tenths x 10^(p-1): whole millivolt steps
  // then come out as exact integers.
  result.step = mantissa_tenths(f) * std::pow(10.0, p - 1);
  result.exponent = static_cast<int16_t>(p);
  return result;
}

}  // namespace zan
