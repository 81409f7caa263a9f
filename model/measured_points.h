// Which points of a stored curve are samples of the experiment. The layout of a
// curve keeps two kinds of place that hold none: the ten points at IP before a
// chronoamperometric step (current 0, the lead-in; point 9 is the step's instant),
// and point 0 of a run that stores a later cycle (SC >= 2 of NC >= 2), which still
// holds the first cycle's start because every later cycle is written from point 1.
// Curve files keep both places, so that their layout stays as it is; plots, figures,
// fits, the peak analysis and the Python view start at first_measured_point.
#pragma once

#include "model/experiment.h"

namespace zan {

/// Index of the first point of the curve of p that is a measurement (or, for a
/// simulation, a sample of its programme): 10 for CA, 1 when a later cycle is
/// stored, else 0.
inline int first_measured_point(const ExperimentParameters& p) {
  if (p.technique == Technique::CA) return 10;
  return p.NC >= 2 && p.SC >= 2 ? 1 : 0;
}

/// True when point i of the curve of p is a measurement.
inline bool is_measured_point(const ExperimentParameters& p, int i) { return i >= first_measured_point(p); }

}  // namespace zan
