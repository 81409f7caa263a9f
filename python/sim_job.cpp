#include "python/sim_job.h"

#include "engine/run_checks.h"
#include "model/calc_ni.h"

namespace zan::python {

ExperimentParameters run_settings(const Model& m) {
  ExperimentParameters p = m.par;
  derive_settings(p);
  // A chemistry too fast for NI is refused by the engine's set-up with its message.
  calc_ni(m.mech, m.conc, p);
  p.NP = count_points_rounding_times(p);
  if (p.NP > MAX_POINTS) {
    throw Refused("Too many points! (NP " + std::to_string(p.NP) + ", at most " + std::to_string(MAX_POINTS) +
                  ")");
  }
  // What the parameter screen refuses before RUN (a temperature at or below 0 K, a
  // rate constant beyond double precision in box units, ...), in its words; the
  // faults the engine's own set-up refuses keep the engine's message.
  const std::string why = poison_refusal(m.mech, m.conc, p);
  if (!why.empty()) throw Refused(why);
  return p;
}

void copy_working_set(const Model& from, Model& to) {
  to.mech = from.mech;
  for (int k = 0; k < MAX_SPECIES; ++k) to.conc[k] = from.conc[k];
  to.par = from.par;
}

SimJob::SimJob(const Model& m) : model(std::make_unique<Model>()), state(std::make_unique<SimState>()) {
  copy_working_set(m, *model);
}

RunOutcome SimJob::run(JobObserver& observer) {
  model->par = run_settings(*model);
  copy = model->mech;
  SimRun r = make_sim_run(*model, *state, &copy, &observer, LargeGrid::Ask);
  r.live_points = true;  // as the simulation mode of the program runs it
  return do_simul(r);
}

}  // namespace zan::python
