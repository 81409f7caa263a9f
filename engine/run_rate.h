// How fast this machine simulates, for announcing long runs before they start.
#pragma once

#include "model/experiment.h"
#include "model/mechanism.h"

namespace zan {

/// Box updates per second of this machine, measured once per process the first time
/// it is asked, on short runs of a reversible couple (at least 20 ms of them).
double box_update_rate();

/// The wall time a run of these settings will take, s: its box updates (run_size, NI
/// as calc_ni sets it) at the measured rate. REQUIRES: run_refusal found nothing.
double estimated_run_seconds(const Mechanism& mech, const double* conc,
                             const ExperimentParameters& par);

}  // namespace zan
