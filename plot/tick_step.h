// The spacing of the tick marks of a plot axis: a mantissa of one decimal, rounded
// upwards, times a power of ten, so that the span holds about the wanted number of
// divisions.
#pragma once

#include <cstdint>

namespace zan {

/// Potentials (and CA times) across, currents up. The two axes normalise the
/// mantissa differently: x into (0.1, 1], y into [1, 10).
enum class Axis { X, Y };

struct TickStep {
  double step = 0;       // world units between ticks; 0: no ticks
  int16_t exponent = 0;  // the power of ten p; the y labels are written in units of 10^p
};

/// The tick step for an axis of the given span divided into about `divisions` parts.
/// REQUIRES: span finite and positive (otherwise step 0 is returned).
TickStep tick_step(double span, int divisions, Axis axis);

}  // namespace zan
