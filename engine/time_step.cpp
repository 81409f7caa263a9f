// One time step of the simulation and the hold of a potential over many of them.
//
// Double layer: a potential change dE charges the double layer through the
// uncompensated resistance, icharge -= dE / RU (cathodic positive: a negative step
// gives a positive current), and the charging current decays by `decay` each step.
#include <algorithm>
#include <bit>
#include <cstdint>

#include "engine/box_transport.h"
#include "engine/diffusion_step.h"
#include "engine/step_routines.h"
#include "engine/vector_paths.h"

namespace zan {

namespace {

// One time step: the electrode, the double-layer charging, diffusion and chemistry.
ZAN_INLINE_BODY double time_step(const ElectrodeRates& rates, SimRun& run) {
  SimState& st = *run.state;
  const BoxMechanism& m = run.state->box;
  double i = electrode_flux(rates, run);
  if (run.par->IR == IrMode::DoubleLayer) {
    const double slope = run.scale ? run.scale->slope : 1.0;
    const double intcp = run.scale ? run.scale->intcp : 0.0;
    st.icharge = st.icharge * st.decay;
    // The charging current on the scale of the simulated current.
    i = i + (st.icharge - intcp) / slope;
  }
  diffuse_step(st.profiles, m.nspecies, st.NS, st.diffusion, st.flux);
  if (m.nchem > 0) react_boxes(run);
  return i;
}

// The time steps of a hold in one loop, built for the vector extensions at hand.
ZAN_VECTOR_PATHS double advance(int count, const ElectrodeRates& rates, SimRun& run) {
  double i = 0;
  for (int s = 0; s < count; ++s) i = time_step(rates, run);
  return i;
}

// The time steps of a linear sweep, the electrode rates computed afresh at each
// step's potential: with a double layer (its charging current moves the ohmic drop
// every step) or couples that share species. Each time step runs at the potential
// the sweep reaches at its end, so the last step of a point ends at the point's
// potential; the double layer is charged by de at every step.
ZAN_VECTOR_PATHS double sweep_each_step(int count, double e_from, double de, SimRun& run) {
  SimState& st = *run.state;
  const ExperimentParameters& p = *run.par;
  const bool double_layer = p.IR == IrMode::DoubleLayer;
  const double charge_per_step = double_layer ? de / p.RU : 0;
  double i = 0;
  for (int s = 1; s <= count; ++s) {
    const float eeff = static_cast<float>(e_from + de * s + p.RU * st.icharge);
    if (double_layer) st.icharge = st.icharge - charge_per_step;
    electrode_rates(eeff, run, st.rates);
    i = time_step(st.rates, run);
  }
  return i;
}

// The same sweep when the rates follow the potential by constant factors: st.rates
// hold those of the first step (e_from + de, the ohmic drop included in e_from).
// Where a rate leaves the range of the factors, that step's rates are computed at its
// potential.
ZAN_VECTOR_PATHS double sweep_by_factors(int count, double e_from, double de, const RateSteps& steps,
                                         SimRun& run) {
  SimState& st = *run.state;
  const int nredox = st.box.nredox;
  double i = time_step(st.rates, run);
  for (int s = 2; s <= count; ++s) {
    if (!step_rates(steps, nredox, st.rates)) {
      electrode_rates(static_cast<float>(e_from + de * s), run, st.rates);
    }
    i = time_step(st.rates, run);
  }
  return i;
}

}  // namespace

double run_steps(int count, float eeff, SimRun& run) {
  if (count <= 0 || run.potentials_only) return 0;
  SimState& st = *run.state;
  const uint32_t bits = std::bit_cast<uint32_t>(eeff);
  if (!st.rates_valid || st.rates_E != bits) {
    electrode_rates(eeff, run, st.rates);
    st.rates_E = bits;
    st.rates_valid = true;
  }
  return advance(count, st.rates, run);
}

double run_sweep_steps(int count, double e_from, double de, SimRun& run) {
  if (count <= 0 || run.potentials_only) return 0;
  SimState& st = *run.state;
  st.rates_valid = false;  // the rates kept are those of no hold
  if (run.par->IR == IrMode::DoubleLayer || !st.box.isolated) return sweep_each_step(count, e_from, de, run);
  if (!st.sweep_steps_valid || st.sweep_de != de) {
    rate_steps(de, run, st.sweep_steps);
    st.sweep_de = de;
    st.sweep_steps_valid = true;
  }
  // Without a double layer the ohmic drop stays what it is through the point.
  const double drop = run.par->RU * st.icharge;
  electrode_rates(static_cast<float>(e_from + de + drop), run, st.rates);
  return sweep_by_factors(count, e_from + drop, de, st.sweep_steps, run);
}

float hold_potential(int count, int16_t E, SimRun& run) {
  SimState& st = *run.state;
  const ExperimentParameters& p = *run.par;
  if (p.IR == IrMode::DoubleLayer) st.icharge = st.icharge - static_cast<double>(E - st.eprev) / p.RU;
  st.eprev = E;
  const float eeff = static_cast<float>(E + p.RU * st.icharge);
  return static_cast<float>(run_steps(count, eeff, run));
}

void store_point(float current, int16_t E, int16_t& P, SimRun& run) {
  if (P < 0 || P > MAX_POINTS) return poll_stop(run);
  run.curves->isim[P] = current;
  run.curves->epot[P] = E;
  P = static_cast<int16_t>(P + 1);
  poll_stop(run);
}

void poll_stop(const SimRun& run) {
  if (run.observer && run.observer->stop_requested()) throw RunStopped{};
}

double measured_current(int16_t P, const SimRun& run) {
  const CurveBuffers& c = *run.curves;
  if (P < 0 || P >= std::min<int>(c.nexp, MAX_POINTS + 1)) return 0;
  return c.iexp[P];
}

}  // namespace zan
