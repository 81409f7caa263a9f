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

/// True when every couple is on its own (shares no species with another couple): the
/// rates of a linear sweep then follow its potential by constant factors (rate_steps);
/// otherwise they are computed at each potential by electrode_rates. Fixed at set-up.
bool couples_isolated(const BoxMechanism& m);

/// The factors of a potential that moves by de mV per time step. They depend on de and
/// the couples alone: a run computes them once per direction of its sweep.
/// REQUIRES: run.state->box.isolated.
void rate_steps(double de, const SimRun& run, RateSteps& steps);

/// The rates of the next time step of the sweep from those of this one (electrode_rates
/// at the first potential, then step_rates). False, with rt unchanged, when a rate
/// would leave the range electrode_rates handles without scaling (or has underflowed
/// to 0): then the caller computes them by electrode_rates.
ZAN_INLINE_BODY bool step_rates(const RateSteps& steps, int nredox, ElectrodeRates& rt) {
  for (int j = 0; j < nredox; ++j) {
    const double kf = rt.kf[j] * steps.kf[j];
    const double kb = rt.kb[j] * steps.kb[j];
    if (!(kf <= kLargestElectrodeRate && kb <= kLargestElectrodeRate && kf > 0 && kb > 0)) return false;
  }
  for (int j = 0; j < nredox; ++j) {
    const double kf = rt.kf[j] * steps.kf[j];
    const double kb = rt.kb[j] * steps.kb[j];
    rt.kf[j] = kf;
    rt.kb[j] = kb;
    // An isolated couple: its pivot is its diagonal, 1 + kf/gOx + kb/gRed.
    rt.bet[j] = 1 + kf * steps.inv_gox[j] + kb * steps.inv_gred[j];
    rt.inv_bet[j] = 1 / rt.bet[j];
  }
  return true;
}

/// electrode_rates and electrode_flux together: the current at potential E (mV).
double electrode_current(float E, SimRun& run);

}  // namespace zan
