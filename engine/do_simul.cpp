// One simulated experiment: set-up, conditioning and equilibration holds, then for
// every cycle the starting points of the technique and the legs of the programme.
//
// Layout of the curve: a cycle before the stored cycle SC is overwritten by the next
// one from index 1 (index 0 keeps the first point of the first cycle); cycle SC
// follows; every later cycle is written from the end of cycle SC on, each over the
// previous one.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/fatal_error.h"
#include "engine/accuracy.h"
#include "engine/init_simul.h"
#include "engine/potential_program.h"
#include "engine/step_routines.h"
#include "model/programme_legs.h"

namespace zan {

namespace {

// A point to the observer that draws it as it comes.
void report_point(int16_t P, SimRun& run) {
  if (run.live_points && run.observer) run.observer->point_stored(P);
}

// An index computed from a time, clamped to what a 16-bit point index can reach.
long time_index(double v) {
  if (!(v > -1)) return -1;
  if (v > 32767) return 32767;
  return static_cast<long>(v);  // truncation toward zero
}

// CV: four quarter holds at IP, stored by the acquisition mode; installs the step
// routine of that mode.
void cv_start(int16_t& P, SimRun& run) {
  const ExperimentParameters& p = *run.par;
  float q[4];
  for (float& v : q) v = hold_potential(run.state->NI4, p.IP, run);
  SimState& st = *run.state;
  switch (p.AM) {
    case AM_ALL:
      st.step_routine = step_all;
      for (float v : q) store_point(v, p.IP, P, run);
      return;
    case AM_RAMP:
      st.step_routine = step_ramp;
      store_point(static_cast<float>((q[0] + q[1] + q[2] + q[3]) / 4.0), p.IP, P, run);
      return;
    case AM_LINEAR:
      // The sweep starts after one ST at IP, as the staircase's first step does.
      st.step_routine = step_linear;
      store_point(q[3], p.IP, P, run);
      return;
    case 1: st.step_routine = step_q1; break;
    case 2: st.step_routine = step_q2; break;
    case 3: st.step_routine = step_q3; break;
    default: st.step_routine = step_q4; break;
  }
  store_point(q[p.AM - 1], p.IP, P, run);
}

// SWV: a full period at IP, then the two half-periods of the pulse around IP in the
// order the first leg will take them. The double layer is charged from whatever
// potential the electrode held before, like every other hold.
void swv_start(int16_t& P, SimRun& run) {
  ExperimentParameters& p = *run.par;
  run.state->step_routine = step_swv;
  store_point(hold_potential(p.NI, p.IP, run), p.IP, P, run);
  const bool up = p.segments == 1 ? p.IP < p.FP : p.IP < p.V1;
  if (up) p.PH = static_cast<int16_t>(-p.PH);
  const int16_t e1 = static_cast<int16_t>(p.IP - p.PH);
  store_point(hold_potential(run.state->NI2, e1, run), e1, P, run);
  const int16_t e2 = static_cast<int16_t>(p.IP + p.PH);
  store_point(hold_potential(run.state->NI2, e2, run), e2, P, run);
  p.PH = static_cast<int16_t>(std::abs(p.PH));
}

// SDC: the first point at IP, on the drop already there.
void sdc_start(int16_t& P, SimRun& run) {
  run.state->step_routine = step_sdc;
  store_point(hold_potential(run.par->NI, run.par->IP, run), run.par->IP, P, run);
}

// CA: points at E up to index end (exclusive), or until the arrays are full.
void ca_hold(int16_t E, long end, int16_t& P, SimRun& run) {
  while (P < end && P <= MAX_POINTS) {
    if (run.drop_from_measurement) run.state->icharge = measured_current(P, run);
    store_point(hold_potential(run.par->NI, E, run), E, P, run);
    report_point(P, run);
  }
}

// CA: ten points of current 0 at IP, the step to E1 for T1, then E2 for T2.
void ca_run(int16_t& P, SimRun& run) {
  const ExperimentParameters& p = *run.par;
  for (int k = 0; k < 10; ++k) store_point(0, p.IP, P, run);
  const long end1 = time_index(std::floor(p.VD / p.ST + 0.5) + 10.0);
  ca_hold(p.V1, end1, P, run);
  if (p.T2 > 0) {
    const long end2 = time_index(static_cast<double>(end1) + std::floor(p.T2 / p.ST + 0.5));
    ca_hold(p.V2, end2, P, run);
  }
}

// The legs of the programme, with the vertex delay at each vertex between them.
void programme(int16_t& P, SimRun& run) {
  const ExperimentParameters& p = *run.par;
  const ProgrammeLegs legs = programme_legs(p);
  if (legs.count == 0) fatal_error("Invalid ncycle in %s\n", "Do_Simul");
  for (int k = 0; k < legs.count; ++k) {
    if (k > 0 && p.VD > 0) do_wait(p.VD, legs.vertex[k], run);
    do_sweep(legs.vertex[k], legs.vertex[k + 1], P, run);
  }
}

// Entries from `end` up to NP that the run did not write (an SWV of two or three
// legs writes one or two points fewer than NP counts): current 0 at the last
// potential, so that they neither keep an older curve nor draw a stray point.
void clear_tail(int16_t end, SimRun& run) {
  CurveBuffers& c = *run.curves;
  const int limit = std::min<int>(run.par->NP, MAX_POINTS + 1);
  const int16_t last = end > 0 ? c.epot[end - 1] : run.par->IP;
  for (int k = std::max<int>(end, 0); k < limit; ++k) {
    c.isim[k] = 0;
    c.epot[k] = last;
  }
}

// The holds before the first cycle, then every cycle; P ends after the last point.
void run_programme(int16_t& P, SimRun& run) {
  const ExperimentParameters& par = *run.par;
  int16_t cycle = 1;
  int16_t stored_end = 0;
  if (par.CT > 0) do_wait(par.CT, par.CP, run);
  if (par.ET > 0) do_wait(par.ET, par.IP, run);
  for (;;) {
    switch (par.technique) {
      case Technique::CV:
        cv_start(P, run);
        programme(P, run);
        break;
      case Technique::SWV:
        swv_start(P, run);
        programme(P, run);
        break;
      case Technique::SDC:
        sdc_start(P, run);
        programme(P, run);
        break;
      case Technique::CA: ca_run(P, run); break;
    }
    if (par.SC == cycle) stored_end = P;
    if (cycle >= par.NC) break;
    if (par.VD > 0) do_wait(par.VD, par.FP, run);
    P = cycle < par.SC ? 1 : stored_end;
    cycle = static_cast<int16_t>(cycle + 1);
  }
}

}  // namespace

RunOutcome simulate_at_ni(SimRun& handed) {
  handed.curves->accuracy = -1;  // a run at a given NI estimates nothing
  // The sweeps flip the signs of SI and PH while they run: they work on a copy of the
  // settings, and only what a run changes for good (NI, RU) goes back.
  ExperimentParameters par = *handed.par;
  SimRun run = handed;
  run.par = &par;

  int16_t P = 0;
  init_simul(run);
  handed.par->NI = par.NI;
  handed.par->RU = par.RU;

  try {
    run_programme(P, run);
  } catch (const RunStopped&) {
    clear_tail(P, run);
    return RunOutcome::Stopped;
  }
  clear_tail(P, run);
  return RunOutcome::Complete;
}

RunOutcome do_simul(SimRun& run) {
  if (run.par->AC > 0 && !run.potentials_only) return simulate_to_accuracy(run);
  return simulate_at_ni(run);
}

}  // namespace zan
