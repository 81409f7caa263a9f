// One simulated experiment. The engine reads and writes only what the SimRun hands
// it, so two simulations with their own records and profile areas can run at once.
#pragma once

#include "engine/sim_state.h"
#include "model/model.h"

namespace zan {

class Console;
struct PlotContext;

struct SimRun {
  Mechanism* mech = nullptr;           // the private copy, rewritten into box units
  const double* conc = nullptr;        // MAX_SPECIES initial concentrations, mM
  ExperimentParameters* par = nullptr; // read; NI and RU are written back
  CurveBuffers* curves = nullptr;      // isim and epot written; iexp read in best fit
  const LinearScale* scale = nullptr;  // slope and intcp (charging current, plots)
  FileKind mode = FileKind::M270;      // simulation mode (0, 1) plots live
  SimState* state = nullptr;
  PlotContext* plot = nullptr;         // live plot and countdown; nullptr: no drawing
  Console* console = nullptr;          // the "NS too large" dialogue
  bool potentials_only = false;        // walk the programme without time steps: epot
                                       // as a full run writes it, every current 0
};

/// A run over a model's records with a private mechanism copy; plot and console may
/// be nullptr (nothing drawn, no dialogue).
inline SimRun make_sim_run(Model& m, SimState& state, Mechanism* copy, PlotContext* plot,
                           Console* console) {
  SimRun run;
  run.mech = copy;
  run.conc = m.conc;
  run.par = &m.par;
  run.curves = &m.curves;
  run.scale = &m.scale;
  run.mode = m.mode;
  run.state = &state;
  run.plot = plot;
  run.console = console;
  return run;
}

/// Runs the whole experiment and leaves the curve in isim and epot from index 0.
void Do_Simul(SimRun& run);

}  // namespace zan
