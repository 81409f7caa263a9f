// One simulated experiment. The engine reads and writes only what the SimRun hands
// it, so two simulations with their own records and profile areas can run at once.
#pragma once

#include "engine/run_observer.h"
#include "engine/sim_state.h"
#include "model/model.h"

namespace zan {

struct SimRun {
  const Mechanism* mech = nullptr;           // physical units; init_simul fills state->box
  const double* conc = nullptr;              // MAX_SPECIES initial concentrations, mM
  ExperimentParameters* par = nullptr;       // read; NI and RU are written back
  CurveBuffers* curves = nullptr;            // isim and epot written; iexp read in best fit
  const LinearScale* scale = nullptr;        // slope and intcp (charging current, plots)
  SimState* state = nullptr;                 // the run's own: grid, constants, profile area
  RunObserver* observer = nullptr;           // points, countdown, stop poll; nullptr: none
  LargeGrid large_grid = LargeGrid::Accept;  // Ask needs an observer (none: Accept)
  bool potentials_only = false;              // walk the programme without time steps: epot
                                             // as a full run writes it, every current 0
  // Each point goes to the observer's point_stored as it is stored, and a leg runs one
  // step per call, so that the point can be drawn before the next is simulated.
  bool live_points = false;
  // Each point's ohmic drop and charging current start from the measured current of
  // that point (curves->iexp; 0 beyond nexp), as in a fit against a measurement;
  // otherwise they carry over from the point before.
  bool drop_from_measurement = false;
};

/// A run over a model's records with a private mechanism copy; observer may be
/// nullptr (nothing shown, nothing asked, never stopped). Neither live points nor the
/// measured drop: the caller sets what its run needs.
inline SimRun make_sim_run(Model& m, SimState& state, const Mechanism* copy, RunObserver* observer,
                           LargeGrid large_grid) {
  SimRun run;
  run.mech = copy;
  run.conc = m.conc;
  run.par = &m.par;
  run.curves = &m.curves;
  run.scale = &m.scale;
  run.state = &state;
  run.observer = observer;
  run.large_grid = large_grid;
  return run;
}

/// Runs the whole experiment and leaves the curve in isim and epot from index 0. A
/// run stopped by its observer keeps the points stored so far; the rest up to NP is
/// cleared (current 0 at the last potential).
RunOutcome do_simul(SimRun& run);

}  // namespace zan
