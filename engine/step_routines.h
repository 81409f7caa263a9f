// The time step, the potential hold and the per-technique step routines, which walk
// the staircase and store the points of the curve.
#pragma once

#include "engine/electrode.h"
#include "engine/simulation.h"

namespace zan {

/// count time steps at the effective potential Eeff (mV); returns the current of the
/// last one, 0 when count is 0.
double run_steps(int count, float eeff, SimRun& run);

/// count time steps of a linear sweep from e_from (mV): step s (1..count) runs at
/// e_from + s de plus the ohmic drop, with the electrode rates of that potential, and
/// with a double layer each step charges it by de. Returns the current of the last.
double run_sweep_steps(int count, double e_from, double de, SimRun& run);

/// Holds the potential E (mV) for count time steps, charging the double layer by the
/// change from the previous potential; returns the current of the last step (A).
float hold_potential(int count, int16_t E, SimRun& run);

/// Stores one point at index P and advances P; a point beyond the arrays
/// (MAX_POINTS + 1 entries) is dropped and P stays at MAX_POINTS + 1. Then polls the
/// observer's stop request (poll_stop).
void store_point(float current, int16_t E, int16_t& P, SimRun& run);

/// Thrown where the observer asks the run to stop; do_simul catches it.
struct RunStopped {};

/// Throws RunStopped when the run's observer asks to stop.
void poll_stop(const SimRun& run);

/// The measured current of point P in a best-fit run; 0 past the measured curve.
double measured_current(int16_t P, const SimRun& run);

// The step routines: each performs n potential steps of SI from the running
// potential E and stores their points from index P on (see StepRoutine).
void step_all(int16_t n, int16_t& E, int16_t& P, SimRun& run);     // CV, AM All
void step_q1(int16_t n, int16_t& E, int16_t& P, SimRun& run);      // CV, AM 1/4
void step_q2(int16_t n, int16_t& E, int16_t& P, SimRun& run);      // CV, AM 2/4
void step_q3(int16_t n, int16_t& E, int16_t& P, SimRun& run);      // CV, AM 3/4
void step_q4(int16_t n, int16_t& E, int16_t& P, SimRun& run);      // CV, AM 4/4
void step_ramp(int16_t n, int16_t& E, int16_t& P, SimRun& run);    // CV, AM Ramp
void step_linear(int16_t n, int16_t& E, int16_t& P, SimRun& run);  // CV, AM Linear
void step_sdc(int16_t n, int16_t& E, int16_t& P, SimRun& run);     // SDC
void step_swv(int16_t n, int16_t& E, int16_t& P, SimRun& run);     // SWV

}  // namespace zan
