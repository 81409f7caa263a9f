// Timed holds and the legs of the staircase.
#include "engine/potential_program.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "engine/step_routines.h"

namespace zan {

namespace {

// Time steps of one countdown update: about 0.1 s, and at least one step so that the
// countdown advances however long dt is.
int wait_chunk(double dt) {
  const double steps = std::floor(0.1 / dt + 0.5);
  if (!(steps >= 1)) return 1;
  if (steps > INT_MAX) return INT_MAX;
  return static_cast<int>(steps);
}

}  // namespace

void do_wait(float duration, int16_t E, SimRun& run) {
  RunObserver* watch = run.observer;
  if (watch) watch->wait_begins();
  const int chunk = wait_chunk(run.state->dt);
  const float tchunk = static_cast<float>(chunk * run.state->dt);
  float elapsed = 0;
  while (elapsed < duration) {
    if (watch) watch->wait_left(duration - elapsed);
    hold_potential(chunk, E, run);
    poll_stop(run);
    const float next = elapsed + tchunk;
    if (next == elapsed) break;  // a duration beyond what a 32-bit clock can count
    elapsed = next;
  }
  if (watch) watch->wait_ends();
}

void do_sweep(int16_t from, int16_t to, int16_t& P, SimRun& run) {
  ExperimentParameters& p = *run.par;
  int count = std::abs(from - to) / p.SI;
  // The step routines add SI; the square wave puts its first half-period at E - PH.
  if (to < from) {
    p.SI = static_cast<int16_t>(-p.SI);
  } else {
    p.PH = static_cast<int16_t>(-p.PH);
  }
  int16_t E = from;
  const StepRoutine step = run.state->step_routine;
  if (run.live_points) {
    for (int k = 0; k < count; ++k) {
      step(1, E, P, run);
      if (run.observer) run.observer->point_stored(P);
    }
  } else {
    // Nothing drawn point by point: the whole leg in as few calls as the 16-bit count
    // allows.
    while (count > 0) {
      const int n = std::min(count, 32767);
      step(static_cast<int16_t>(n), E, P, run);
      count -= n;
    }
  }
  p.SI = static_cast<int16_t>(std::abs(p.SI));
  p.PH = static_cast<int16_t>(std::abs(p.PH));
}

}  // namespace zan
