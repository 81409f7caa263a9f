// Explicit diffusion on the expanding grid. Box k has width dx 2^(k/6); boxes k and
// k + 1 exchange lambda0 2^(-(2k+1)/12) (C[k+1] - C[k]) per step (units of dx Cmax),
// so box k changes by
//   lambda0 (2^(-(4k+1)/12) (C[k+1] - C[k]) - 2^(-(4k-1)/12) (C[k] - C[k-1])).
// The two factors of each box are folded once per simulation (DiffusionCoefficients);
// every difference is taken from the values at the start of the step, and the
// scheme conserves material.
//
// One pass per row, in blocks of four boxes (BoxLanes) that the vector units take at
// once. A block reads its boxes and their right neighbours before it writes, and it
// carries the old values of the next block's left neighbours, read before this block
// overwrites the first of them. So every value is read as it was at the start of the
// step, nothing is read back that the step has just written (a read that spans two
// recent writes waits until both have reached the cache), and no row of differences
// goes through memory.
#pragma once

#include "engine/box_coefficients.h"
#include "engine/box_lanes.h"
#include "engine/sim_state.h"
#include "engine/vector_paths.h"

namespace zan {

ZAN_INLINE_BODY void diffuse_step(ProfileRow* rows, int nspecies, int NS, const DiffusionCoefficients& co,
                                  const double* flux) {
  constexpr int W = kBoxLanes;
  for (int i = 0; i < nspecies; ++i) {
    double* __restrict c = rows[i];
    const double* __restrict a = co.a[i];
    const double* __restrict b = co.b[i];
    // Box 0 has no left neighbour: b[0] is 0, and a neighbour equal to box 0 makes the
    // missing difference exactly 0, so box 0 gets C + a (C[1] - C[0]), then the flux.
    // NS is at least 4: the first block is whole.
    BoxLanes here, right, next, ak, bk;
    load_lanes(here, c);
    load_lanes(right, c + 1);
    load_lanes(next, c + W - 1);
    load_lanes(ak, a);
    load_lanes(bk, b);
    BoxLanes left = {c[0], c[0], c[1], c[2]};
    BoxLanes out = here + (ak * (right - here) - bk * (here - left));
    out[0] = out[0] - flux[i];
    store_lanes(c, out);
    int k0 = W;
    for (; k0 + W <= NS; k0 += W) {
      left = next;
      load_lanes(next, c + k0 + W - 1);  // boxes up to NS + 2, all old
      load_lanes(here, c + k0);
      load_lanes(right, c + k0 + 1);
      load_lanes(ak, a + k0);
      load_lanes(bk, b + k0);
      out = here + (ak * (right - here) - bk * (here - left));
      store_lanes(c + k0, out);
    }
    // The last boxes below NS one by one, each with the old value of its left neighbour.
    double before = next[0];
    for (int k = k0; k < NS; ++k) {
      const double old = c[k];
      c[k] = old + (a[k] * (c[k + 1] - old) - b[k] * (old - before));
      before = old;
    }
  }
}

}  // namespace zan
