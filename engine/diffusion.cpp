// The diffusion step in its two builds (see box_kernels.h and diffusion_step.h).
#include "engine/box_kernels.h"
#include "engine/box_transport.h"
#include "engine/diffusion_step.h"

namespace zan {

// Two entry points share the diffuse_step body and differ only in the ZAN_VECTOR_PATHS mark, so a
// change to the arithmetic there reaches both.
ZAN_VECTOR_PATHS void diffuse_rows(ProfileRow* rows, int nspecies, int NS, const DiffusionCoefficients& co,
                                   const double* flux) {
  diffuse_step(rows, nspecies, NS, co, flux);
}

void diffuse_rows_plain(ProfileRow* rows, int nspecies, int NS, const DiffusionCoefficients& co,
                        const double* flux) {
  diffuse_step(rows, nspecies, NS, co, flux);
}

// Updates the profiles in place and takes st.flux out of box 0, so the electrode's flux must be
// set first. Rows are read past NS: with NS = 8 the last block loads boxes 7 to 10.
void diffuse_boxes(SimRun& run) {
  SimState& st = *run.state;
  diffuse_rows(st.profiles, run.state->box.nspecies, st.NS, st.diffusion, st.flux);
}

}  // namespace zan
