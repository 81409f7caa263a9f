// The box loops of one time step, on the profile rows and the folded constants. Each
// comes in two builds: one for the vector extensions of the processor it runs on,
// chosen when the program starts, and one for the base instruction set of the
// processor family. Neither fuses a multiply with an add, so both round every
// operation alike and give the same numbers bit for bit.
#pragma once

#include "engine/box_coefficients.h"
#include "engine/sim_state.h"

namespace zan {

/// Explicit diffusion step of species 0 to nspecies - 1 in boxes 0 to NS - 1, every
/// difference taken from the values at the start of the step; box 0 also loses
/// flux[i]. Box NS is not changed.
void diffuse_rows(ProfileRow* rows, int nspecies, int NS, const DiffusionCoefficients& co, const double* flux);
void diffuse_rows_plain(ProfileRow* rows, int nspecies, int NS, const DiffusionCoefficients& co,
                        const double* flux);

/// Fourth-order Runge-Kutta step of the reactions of plan in boxes 0 to NS; with
/// fast it stops after the first box in which no reaction runs forward faster than
/// threshold.
void react_rows(ProfileRow* rows, int NS, const ReactionPlan& plan, bool fast, double threshold);
void react_rows_plain(ProfileRow* rows, int NS, const ReactionPlan& plan, bool fast, double threshold);

}  // namespace zan
