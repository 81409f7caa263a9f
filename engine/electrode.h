// The electrode boundary condition: Butler-Volmer kinetics of every redox couple
// against the box-0 concentrations, couples that follow each other in a chain solved
// implicitly together (a tridiagonal system in list order).
#pragma once

#include "engine/simulation.h"

namespace zan {

/// What depends only on the electrode potential: the rate constants of every couple
/// and the forward elimination of the tridiagonal system. The potential is constant
/// through a hold, so these are computed once per hold, not once per time step.
struct ElectrodeRates {
  double kf[MAX_REDOX];     // reduction rate, dimensionless (Ke dt/dx e^(-alpha eta))
  double kb[MAX_REDOX];     // oxidation rate, dimensionless
  double lower[MAX_REDOX];  // coupling to the previous couple in the chain, or 0
  double bet[MAX_REDOX];    // pivots of the forward elimination
  double w[MAX_REDOX];      // elimination factors (w[0] unused)
};

/// Rates and elimination at the electrode potential E (mV, ohmic drop included).
void electrode_rates(float E, const SimRun& run, ElectrodeRates& rates);

/// One time step of the boundary: the amount each couple reduces from the box-0
/// concentrations. Rewrites flux of the first nspecies species and returns the
/// Faradaic current in amperes, reductions positive.
double electrode_flux(const ElectrodeRates& rates, SimRun& run);

/// electrode_rates and electrode_flux together: the current at potential E (mV).
double electrode_current(float E, SimRun& run);

}  // namespace zan
