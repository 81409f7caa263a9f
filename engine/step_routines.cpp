// The step routines: one per technique and acquisition mode, each walking n steps
// of the staircase and storing the points of each step.
//
// Every point begins with the same preamble: in a run against a measurement the ohmic
// drop and the charging current start from the measured current of the point; the effective
// potential is the nominal one plus RU x icharge; then the double layer is charged
// by the change of potential from the previous hold or step.
#include "engine/step_routines.h"

namespace zan {

namespace {

// The drop of a run against a measurement starts from the measured current of point P.
void take_measured_current(int16_t P, SimRun& run) {
  if (run.drop_from_measurement) run.state->icharge = measured_current(P, run);
}

// The potential at the electrode, mV: the nominal one corrected by the ohmic drop.
float effective_potential(int16_t E, const SimRun& run) {
  return static_cast<float>(E + run.par->RU * run.state->icharge);
}

// The electrode goes to the nominal potential E: the double layer takes the charge of
// the change from the previous potential.
void apply_potential(int16_t E, SimRun& run) {
  SimState& st = *run.state;
  if (run.par->IR == IrMode::DoubleLayer) {
    st.icharge = st.icharge - static_cast<double>(E - st.eprev) / run.par->RU;
  }
  st.eprev = E;
}

// Preamble of a staircase step: the potential moves on by SI. Returns Eeff.
float next_step(int16_t& E, int16_t P, SimRun& run) {
  take_measured_current(P, run);
  E = static_cast<int16_t>(E + run.par->SI);
  const float eeff = effective_potential(E, run);
  apply_potential(E, run);
  return eeff;
}

// One point per step: `before` time steps, the stored point, `after` more.
void step_sampled(int16_t n, int16_t& E, int16_t& P, SimRun& run, int before, int after) {
  for (int k = 0; k < n; ++k) {
    const float eeff = next_step(E, P, run);
    store_point(static_cast<float>(run_steps(before, eeff, run)), E, P, run);
    run_steps(after, eeff, run);
  }
}

}  // namespace

void step_all(int16_t n, int16_t& E, int16_t& P, SimRun& run) {
  const int ni4 = run.state->NI4;
  for (int k = 0; k < n; ++k) {
    // Four points per step, one at the end of each quarter; the potential moves once,
    // the ohmic drop follows each point's current.
    float eeff = next_step(E, P, run);
    store_point(static_cast<float>(run_steps(ni4, eeff, run)), E, P, run);
    for (int quarter = 1; quarter < 4; ++quarter) {
      take_measured_current(P, run);
      eeff = effective_potential(E, run);
      store_point(static_cast<float>(run_steps(ni4, eeff, run)), E, P, run);
    }
  }
}

void step_q1(int16_t n, int16_t& E, int16_t& P, SimRun& run) {
  step_sampled(n, E, P, run, run.state->NI4, 3 * run.state->NI4);
}

void step_q2(int16_t n, int16_t& E, int16_t& P, SimRun& run) {
  step_sampled(n, E, P, run, run.state->NI2, run.state->NI2);
}

void step_q3(int16_t n, int16_t& E, int16_t& P, SimRun& run) {
  step_sampled(n, E, P, run, 3 * run.state->NI4, run.state->NI4);
}

void step_q4(int16_t n, int16_t& E, int16_t& P, SimRun& run) { step_sampled(n, E, P, run, run.par->NI, 0); }

void step_ramp(int16_t n, int16_t& E, int16_t& P, SimRun& run) {
  const int ni4 = run.state->NI4;
  for (int k = 0; k < n; ++k) {
    // The mean of the four quarter samples stands for the current of a linear ramp;
    // the sum is kept in the 32-bit point like the stored current.
    const float eeff = next_step(E, P, run);
    float sum = 0;
    for (int quarter = 0; quarter < 4; ++quarter) {
      sum = static_cast<float>(sum + run_steps(ni4, eeff, run));
    }
    store_point(static_cast<float>(sum / 4.0), E, P, run);
  }
}

void step_sdc(int16_t n, int16_t& E, int16_t& P, SimRun& run) {
  const BoxMechanism& m = run.state->box;
  SimState& st = *run.state;
  const int ns = st.NS;
  for (int k = 0; k < n; ++k) {
    // A new drop: every box back to the bulk concentration kept in entry 99.
    for (int i = 0; i < m.nspecies; ++i) {
      double* c = st.profiles[i];
      for (int b = 0; b <= ns; ++b) c[b] = c[PROFILE_BOXES - 1];
    }
    const float eeff = next_step(E, P, run);
    store_point(static_cast<float>(run_steps(run.par->NI, eeff, run)), E, P, run);
  }
}

void step_swv(int16_t n, int16_t& E, int16_t& P, SimRun& run) {
  const int ni2 = run.state->NI2;
  for (int k = 0; k < n; ++k) {
    // PH carries the sign that puts the first half-period beyond the staircase in the
    // scan direction, the second on the other side.
    take_measured_current(P, run);
    E = static_cast<int16_t>(E + run.par->SI);
    const int16_t e1 = static_cast<int16_t>(E - run.par->PH);
    float eeff = effective_potential(e1, run);
    apply_potential(e1, run);
    store_point(static_cast<float>(run_steps(ni2, eeff, run)), e1, P, run);

    take_measured_current(P, run);
    const int16_t e2 = static_cast<int16_t>(E + run.par->PH);
    eeff = effective_potential(e2, run);
    apply_potential(e2, run);
    store_point(static_cast<float>(run_steps(ni2, eeff, run)), e2, P, run);
  }
}

}  // namespace zan
