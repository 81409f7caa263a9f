// The accuracy target (AC): NI chosen so that the estimated discretisation error of
// the curve's peak current stays below a given fraction, and the estimate kept with
// the curve.
#pragma once

#include "engine/simulation.h"

namespace zan {

/// One run at the NI of *run.par (raised to the NI rule's least value); estimates
/// nothing (curves->accuracy -1). do_simul without an accuracy target.
RunOutcome simulate_at_ni(SimRun& run);

/// The quantity the target bounds: the largest |current| of the np stored points, or
/// for CA the first sample after the step (point 10).
double accuracy_measure(const CurveBuffers& curves, int np, const ExperimentParameters& par);

/// The relative error of the measure m_fine of a run at ni_fine time steps per
/// potential step, from the measure m_coarse of a run at ni_coarse < ni_fine:
/// Richardson's estimate for an error that falls as 1/NI,
///   |m_coarse - m_fine| ni_coarse / (ni_fine - ni_coarse) / |m_fine|.
double richardson_error(double m_coarse, int ni_coarse, double m_fine, int ni_fine);

/// Whether the estimate error of the last run shows it within target: below it, and
/// borne out by the estimate of the run before (previous; -1 when there is none, and
/// then never) scaled by ni_ratio, the NI of the run before over that of the last, or
/// both far below the target.
bool estimate_holds(double error, double target, double previous, double ni_ratio);

/// Runs at NI (from the NI rule's value, AC overriding a user's NI), at 2 NI, and
/// further as the estimate asks, until the estimated error of the last run holds
/// below AC percent (estimate_holds), NI reaches its limit, or eight runs are done. The last run's curve stays in
/// the buffers, its NI in *run.par and its estimate in curves->accuracy.
RunOutcome simulate_to_accuracy(SimRun& run);

}  // namespace zan
