// Constants of the box loops, folded once per simulation from the set-up values, so
// that a time step spends its work on the concentrations alone.
#pragma once

#include <cstdint>

#include "base/limits.h"

namespace zan {

struct SimRun;

/// Diffusion on the expanding grid: in every time step box k of species i changes by
///   a[i][k] (C[k+1] - C[k]) - b[i][k] (C[k] - C[k-1])
/// (box 0 by a[i][0] (C[1] - C[0]) and the electrode's flux). a and b are Dnorm[i]
/// 2^(-g) times the scheme's coefficient pair for the box's place in its group g of
/// three boxes: the closed form lambda0 2^(-(4k+1)/12), lambda0 2^(-(4k-1)/12), with
/// the powers the scheme's own twelve-digit constants. Entries from NS on are unused.
struct DiffusionCoefficients {
  double a[MAX_SPECIES][PROFILE_BOXES] = {};
  double b[MAX_SPECIES][PROFILE_BOXES] = {};
};

/// Folds Dnorm and the grid into the diffusion coefficients.
/// REQUIRES: the copy of run is in box units (init_simul): Dnorm and NS.
void fold_box_coefficients(SimRun& run);

}  // namespace zan
