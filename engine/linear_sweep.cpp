// The linear sweep (AM Linear): the potential moves at every time step instead of
// once per step of SI, so E(t) is continuous, and the current of each point is taken
// at the instant the sweep reaches the point's potential. The points keep the
// staircase's potentials and times (one per SI, at the end of each ST), so curve
// files and fits keep their layout.
#include "engine/step_routines.h"

namespace zan {

void step_linear(int16_t n, int16_t& E, int16_t& P, SimRun& run) {
  SimState& st = *run.state;
  const ExperimentParameters& p = *run.par;
  const int ni = p.NI;
  const double de = static_cast<double>(p.SI) / ni;  // mV per time step, signed
  for (int k = 0; k < n; ++k) {
    // In a best-fit run the ohmic drop follows the measured current of the point.
    if (run.drop_from_measurement) st.icharge = measured_current(P, run);
    const int16_t from = E;
    E = static_cast<int16_t>(E + p.SI);
    const float current = static_cast<float>(run_sweep_steps(ni, from, de, run));
    st.eprev = E;
    store_point(current, E, P, run);
  }
}

}  // namespace zan
