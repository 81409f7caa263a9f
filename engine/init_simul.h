// Set-up of one simulation: the checks that refuse a run which cannot be simulated,
// and the conversion of the Mechanism into dimensionless box units (SimState::box).
//
// The scheme rests on three choices: the fastest species gets the dimensionless
// diffusion coefficient 0.45 in box 0 (explicit scheme, below the stability limit
// 0.5), which fixes the width dx of box 0 from dt; every concentration is divided by
// the largest initial concentration Cmax; every rate constant is pre-multiplied by dt
// (and by dx or Cmax where needed), so the per-step loops do no unit conversion.
#pragma once

#include "engine/simulation.h"

namespace zan {

/// Refuses through fatal_error, before anything is simulated, a run whose mechanism
/// or settings cannot be simulated: counts or species numbers outside the mechanism,
/// every D or every concentration 0, a double layer without RU and DL, a step time
/// of 0, a scan increment below 1 mV, an unknown technique, acquisition mode or
/// number of segments.
void check_run(const SimRun& run);

/// Amperes per unit of dimensionless electrode flux (Cmax x dx per dt) for a run of
/// time step dt (s), box width dx (cm) and largest concentration cmax (mM), over the
/// electrode's area (a DME's at the end of its life).
double amperes_per_flux(const ExperimentParameters& p, double dx, double dt, double cmax);

/// Writes the run's mechanism into state->box in box units (Dnorm, zero-based
/// species, Ke x dt/dx, Kf and Kb x dt); *run.mech is only read. Chooses NI (calc_ni), dt, dx and NS, fills the
/// profiles with the bulk values and folds every constant into SimState. Changes *run.par only in NI and RU (0
/// with IR None). May end the program through fatal_error (check_run, a chemistry too fast for a 16-bit NI, a grid
/// too large that run.large_grid refuses or the observer declines).
void init_simul(SimRun& run);

}  // namespace zan
