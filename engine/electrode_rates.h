// What a hold of the electrode potential fixes for every time step of it.
#pragma once

#include "base/limits.h"

namespace zan {

/// What depends only on the electrode potential: the rate constants of every couple
/// and the forward elimination of the tridiagonal system. The potential is constant
/// through a hold, so these are computed when a hold starts at a new potential, not
/// once per time step.
struct ElectrodeRates {
  double kf[MAX_REDOX];     // reduction rate, dimensionless (Ke dt/dx e^(-alpha eta))
  double kb[MAX_REDOX];     // oxidation rate, dimensionless
  double lower[MAX_REDOX];  // coupling to the previous couple in the chain, or 0
  double bet[MAX_REDOX];    // pivots of the forward elimination
  double w[MAX_REDOX];      // elimination factors (w[0] unused)
  double inv_bet[MAX_REDOX];  // 1 / bet: a time step multiplies instead of dividing
  double n[MAX_REDOX];      // electrons of each couple
  // Couple j is the first in list order to touch the flux of its Ox (its Red): the
  // flux is set to x_j (-x_j) rather than added to.
  bool ox_first[MAX_REDOX];
  bool red_first[MAX_REDOX];
};

}  // namespace zan
