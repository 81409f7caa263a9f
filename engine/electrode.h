// The electrode boundary condition: Butler-Volmer kinetics of every redox couple
// against the box-0 concentrations, couples that follow each other in a chain solved
// implicitly together (a tridiagonal system in list order); couples that share
// species otherwise are solved as a network (electrode_network.h).
#pragma once

#include "engine/electrode_network.h"
#include "engine/electrode_rates.h"
#include "engine/simulation.h"
#include "engine/vector_paths.h"

namespace zan {

/// Rates and elimination at the electrode potential E (mV, ohmic drop included).
void electrode_rates(float E, const SimRun& run, ElectrodeRates& rates);

/// One time step of the boundary: the amount each couple reduces from the box-0
/// concentrations. Rewrites flux of the couples' species (every other species keeps
/// the 0 of the set-up) and returns the Faradaic current in amperes, reductions
/// positive. Inlined into the loop over the time steps of a hold.
ZAN_INLINE_BODY double electrode_flux(const ElectrodeRates& rt, SimRun& run) {
  if (rt.network) return network_flux(rt, run);
  const BoxMechanism& m = run.state->box;
  SimState& st = *run.state;
  const int nr = m.nredox;
  double x[MAX_REDOX];
  for (int j = 0; j < nr; ++j) {
    const BoxCouple& c = m.redox[j];
    const double rhs = rt.kf[j] * st.profiles[c.Ox][0] - rt.kb[j] * st.profiles[c.Red][0];
    x[j] = (j == 0 ? rhs : rhs - rt.lower[j] * x[j - 1]) * rt.inv_bet[j];
  }
  for (int j = nr - 1; j >= 1; --j) x[j - 1] = x[j - 1] - rt.w[j] * x[j];

  // Every flux starts from 0 in each step; the first couple that touches a species
  // sets it (0 + x is x), the later ones add to it.
  double S = 0;
  for (int j = 0; j < nr; ++j) {
    const BoxCouple& c = m.redox[j];
    S = S + rt.n[j] * x[j];
    st.flux[c.Ox] = rt.ox_first[j] ? x[j] : st.flux[c.Ox] + x[j];
    st.flux[c.Red] = rt.red_first[j] ? -x[j] : st.flux[c.Red] - x[j];
  }
  return st.iscale * S;
}

/// electrode_rates and electrode_flux together: the current at potential E (mV).
double electrode_current(float E, SimRun& run);

}  // namespace zan
