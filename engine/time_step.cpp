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
