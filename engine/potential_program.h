// The potential programme: timed holds with their countdown and the legs of the
// staircase.
#pragma once

#include "engine/simulation.h"

namespace zan {

/// Holds E (mV) for duration seconds in chunks of about 0.1 s, telling the observer
/// the time left before each chunk and polling its stop request after it. Stores no
/// point.
void do_wait(float duration, int16_t E, SimRun& run);

/// One leg from `from` to `to` (mV) in steps of SI with the installed step routine;
/// in simulation mode the observer hears of each step as it is stored. SI and PH of *run.par are
/// positive on entry and on return.
void do_sweep(int16_t from, int16_t to, int16_t& P, SimRun& run);

}  // namespace zan
