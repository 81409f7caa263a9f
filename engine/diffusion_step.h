// Explicit diffusion on the expanding grid. Box k has width dx 2^(k/6); boxes k and
// k + 1 exchange lambda0 2^(-(2k+1)/12) (C[k+1] - C[k]) per step (units of dx Cmax),
// so box k changes by
//   lambda0 (2^(-(4k+1)/12) (C[k+1] - C[k]) - 2^(-(4k-1)/12) (C[k] - C[k-1])).
// The two factors of each box are folded once per simulation (DiffusionCoefficients);
// every difference is taken from the values at the start of the step, and the
// scheme conserves material.
//
// The step is two passes: the differences between neighbours of every row, then every
// box of every row from the two differences beside it. Neither pass depends on its own
// results, so both run on the vector units. The rows of the other species lie between
// the two passes over one row: the second pass reads the differences at two offsets,
// and a read that spans two recent writes waits until both have reached the cache.
#pragma once

#include "engine/box_coefficients.h"
#include "engine/sim_state.h"
#include "engine/vector_paths.h"

namespace zan {

ZAN_INLINE_BODY void diffuse_step(ProfileRow* rows, int nspecies, int NS,
                                  const DiffusionCoefficients& co, const double* flux) {
  double d[MAX_SPECIES][PROFILE_BOXES];  // d[i][k] = C[i][k+1] - C[i][k]
  for (int i = 0; i < nspecies; ++i) {
    const double* __restrict c = rows[i];
    double* __restrict di = d[i];
    for (int k = 0; k < NS; ++k) di[k] = c[k + 1] - c[k];
  }
  for (int i = 0; i < nspecies; ++i) {
    double* __restrict c = rows[i];
    const double* __restrict di = d[i];
    const double* __restrict a = co.a[i];
    const double* __restrict b = co.b[i];
    c[0] = c[0] + a[0] * di[0] - flux[i];
    for (int k = 1; k < NS; ++k) c[k] = c[k] + (a[k] * di[k] - b[k] * di[k - 1]);
  }
}

}  // namespace zan
