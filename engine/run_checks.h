// The conditions under which a run cannot be simulated, known before its first time
// step. The parameter screen asks them before it lets a run start; init_simul asks
// them again and ends the program on a fault that slipped through.
#pragma once

#include <string>

#include "model/experiment.h"
#include "model/mechanism.h"

namespace zan {

/// Why these settings cannot be simulated, as a sentence naming the value, or ""
/// when they can: the faults check_run refuses, and every quantity the engine derives
/// being finite and within its field (temperature, step time, time step, NI, the
/// box-unit rate constants, the number of time steps, the number of points).
/// conc holds MAX_SPECIES initial concentrations (mM).
std::string run_refusal(const Mechanism& mech, const double* conc, const ExperimentParameters& par);

/// run_refusal without the faults the engine refuses itself (check_run, a chemistry
/// too fast for NI): "" for those too, so that a caller that reports the engine's
/// fatal messages keeps their words.
std::string poison_refusal(const Mechanism& mech, const double* conc, const ExperimentParameters& par);

}  // namespace zan
