#include "plot/tick_step.h"

#include <cmath>

namespace zan {

namespace {

// The mantissas of a round step, in tenths so that they are exact integers.
constexpr int kMantissaTenths[] = {10, 20, 25, 50, 100};

// A raw step within a millionth of a round one is that round one: log10 and pow carry
// noise (200 mV spans 8 divisions of 25.000000000000004) and the ranges are 32-bit
// reals (-0.1 .. 0.7 s spans 0.80000001 s).
constexpr double kRoundingSlack = 1e-6;

}  // namespace

TickStep tick_step(double span, int divisions) {
  TickStep result;
  if (!std::isfinite(span) || span <= 0) return result;
  if (divisions < 1) divisions = 1;
  const double raw = span / divisions;
  int p = static_cast<int>(std::floor(std::log10(raw)));
  for (int tries = 0; tries < 2; ++tries, ++p) {
    for (int tenths : kMantissaTenths) {
      // tenths x 10^(p - 1): whole millivolt steps come out as exact integers.
      const double step = tenths * std::pow(10.0, p - 1);
      if (step < raw * (1 - kRoundingSlack)) continue;
      const int exponent = tenths == 100 ? p + 1 : p;
      result.step = step;
      result.exponent = static_cast<int16_t>(exponent);
      // 2.5 x 10^p needs the digit of 10^(p - 1).
      const int last_digit = tenths == 25 ? p - 1 : exponent;
      result.decimals = static_cast<int16_t>(last_digit < 0 ? -last_digit : 0);
      return result;
    }
  }
  return result;
}

}  // namespace zan
