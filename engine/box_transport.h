// Transport and chemistry inside the boxes for one time step dt: diffusion between
// neighbouring boxes of the expanding grid, and the homogeneous reactions.
#pragma once

#include "engine/simulation.h"

namespace zan {

/// Explicit diffusion step of every species; box 0 also loses flux (what the
/// electrode took out this step). Updates boxes 0 to NS - 1; box NS stays at bulk.
void diffuse_boxes(SimRun& run);

/// Fourth-order Runge-Kutta step of the reactions in boxes 0 to NS; with Fast
/// chemistry it stops after the first box where no reaction runs forward faster
/// than fast_threshold.
void react_boxes(SimRun& run);

}  // namespace zan
