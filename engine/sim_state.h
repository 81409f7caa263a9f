// The state of one simulation: grid, time step, the constants folded in by the
// set-up and the concentration profiles. Rewritten by every simulation; each run
// owns one, so runs in different threads share nothing.
#pragma once

#include <cstdint>

#include "base/limits.h"
#include "engine/box_coefficients.h"
#include "engine/box_mechanism.h"
#include "engine/electrode_rates.h"

namespace zan {

struct SimRun;

/// One species' concentration profile: boxes 0..NS of the grid, the bulk in the last
/// entry (units of Cmax).
using ProfileRow = double[PROFILE_BOXES];

/// A per-point step routine: performs n potential steps from the running potential E
/// (mV), storing their points from index P on.
using StepRoutine = void (*)(int16_t n, int16_t& E, int16_t& P, SimRun& run);

struct SimState {
  double dt = 0;                               // time step, s: ST / NI
  double dx = 0;                               // width of box 0, cm: sqrt(dt x Dmax / 0.45)
  int16_t NS = 0;                              // index of the outermost box, 1 + 3m, 4..97
  int16_t NS_needed = 0;                       // the grid the experiment asked for; above 97 when NS was lowered
  int16_t NI4 = 0;                             // NI / 4
  int16_t NI2 = 0;                             // NI / 2
  int16_t stoich[MAX_SPECIES][MAX_CHEM] = {};  // +1 per product, -1 per reactant
  DiffusionCoefficients diffusion;             // folded per simulation from Dnorm and the grid
  ReactionPlan reactions;                      // the reactions gathered once per simulation
  double flux[MAX_SPECIES] = {};               // amount taken out of box 0 this time step (Cmax dx)
  double frt = 0;                              // F/(R T) per millivolt
  double iscale = 0;                           // amperes per unit of dimensionless electrode flux
  double fast_threshold = 0;                   // dt / 100 with Fast chemistry, 0 with Exact
  double icharge = 0;                          // charging / ohmic-drop current, A
  int16_t eprev = 0;                           // potential of the previous hold, mV
  double decay = 0;                            // per-time-step decay of icharge with DoubleLayer
  StepRoutine step_routine = nullptr;
  // The electrode's rates at the potential of the latest hold, kept for the next hold
  // at the same potential (the quarters of a step, the parts of a sampled step): they
  // depend on the potential and the run's mechanism alone. init_simul drops them.
  ElectrodeRates rates = {};
  uint32_t rates_E = 0;  // the bits of that potential (a float)
  bool rates_valid = false;
  // The factors of a linear sweep's rates for its step sweep_de (mV per time step,
  // signed), kept for every later point of the same direction; init_simul drops them.
  RateSteps sweep_steps = {};
  double sweep_de = 0;
  bool sweep_steps_valid = false;
  BoxMechanism box;  // the run's mechanism in box units (init_simul)
  // On a cache line, like the diffusion coefficients: every row then starts on a
  // whole vector of the box loops (rows are 800 bytes).
  alignas(64) ProfileRow profiles[MAX_SPECIES] = {};  // one per species, zero-based
};

}  // namespace zan
