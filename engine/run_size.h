// The size of a run, known before its first time step: the time step, the width of
// box 0, the number of boxes, and the work (box updates) the whole experiment takes.
#pragma once

#include "model/experiment.h"
#include "model/mechanism.h"

namespace zan {

/// Estimated duration of the whole experiment, s: the points at ST each (four per
/// step in acquisition mode All, two per step in SWV), the vertex delays, the cycles
/// (at least one, as the programme runs) and the conditioning and equilibration holds.
double experiment_duration(const ExperimentParameters& par);

/// Smallest NS = 1 + 3m whose boxes reach the distance L (cm) when box k has the width
/// dx 2^(k/6); 30001 when L is not finite or lies beyond any such grid.
int grid_size(double dx, double L);

struct RunSize {
  double dt = 0;           // time step, s (ST / NI)
  double dx = 0;           // width of box 0, cm
  int boxes = 0;           // NS the grid needs (before it is cut to fit the rows)
  double time_steps = 0;   // time steps of the whole experiment
  double box_updates = 0;  // time steps x boxes simulated x species
};

/// What init_simul will derive for these settings; NI must already be set (calc_ni).
/// REQUIRES: 1 <= mech.nspecies <= MAX_SPECIES.
RunSize run_size(const Mechanism& mech, const ExperimentParameters& par);

}  // namespace zan
