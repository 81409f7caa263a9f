// The number of time steps per potential step.
#pragma once

#include "model/experiment.h"
#include "model/mechanism.h"

namespace zan {

/// Largest NI this program simulates: a chemistry that needs more time steps per
/// potential step is refused before a run.
constexpr int NI_LIMIT = 32764;

/// Raises NI to what the technique and the fastest homogeneous reaction need and
/// leaves it a multiple of 4. The mechanism carries one-based species numbers; conc
/// holds the initial concentrations (mM). A value of NI of 4 or more set by the user
/// survives unless the chemistry needs more. Returns false when the chemistry would
/// need more than NI_LIMIT (NI is then set to NI_LIMIT).
bool calc_ni(const Mechanism& mech, const double* conc, ExperimentParameters& par);

}  // namespace zan
