// How fast this machine simulates, for announcing long runs before they start.
#pragma once

#include "model/experiment.h"
#include "model/mechanism.h"

namespace zan {

/// Box updates per second of this machine, measured once per process the first time
/// it is asked, on short runs of a reversible couple (at least 20 ms of them).
double box_update_rate();

/// Whether box_update_rate has been measured in this process.
bool box_update_rate_measured();

/// Box updates per second that any machine the program runs on exceeds, with every
/// mechanism: a present core does some 3e9 for a reversible couple and 8e8 with
/// second-order chemistry, the slowest kind.
constexpr double kSlowestBoxUpdateRate = 1e8;

/// The wall time a run of these settings will take, s: its box updates (run_size, NI
/// as calc_ni sets it) at the measured rate; under an accuracy target those of its
/// first two runs (the NI rule's value and twice that), the least it makes.
/// REQUIRES: run_refusal found nothing.
double estimated_run_seconds(const Mechanism& mech, const double* conc, const ExperimentParameters& par);

/// estimated_run_seconds when the run may take longer than `seconds`; 0, without
/// measuring this machine's rate, when even the slowest machine does its box updates
/// in that time (the estimate would cost far more than most runs it is made for).
/// REQUIRES: run_refusal found nothing.
double estimated_seconds_beyond(double seconds, const Mechanism& mech, const double* conc,
                                const ExperimentParameters& par);

}  // namespace zan
