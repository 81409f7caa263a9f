// The spacing of the tick marks of a plot axis: a round step (1, 2, 2.5 or 5 times a
// power of ten), the smallest that divides the span into at most the wanted number
// of parts, so that every tick value is one a reader can name at a glance.
#pragma once

#include <cstdint>

namespace zan {

struct TickStep {
  double step = 0;       // world units between ticks; 0: no ticks
  int16_t exponent = 0;  // the power of ten of the step (250 -> 2)
  int16_t decimals = 0;  // digits after the point that label every multiple exactly
};

/// The round tick step for an axis of the given span divided into about `divisions`
/// parts. REQUIRES: span finite and positive (otherwise step 0 is returned).
TickStep tick_step(double span, int divisions);

}  // namespace zan
