// What a hold of the electrode potential fixes for every time step of it.
#pragma once

#include <cstdint>

#include "base/limits.h"

namespace zan {

/// The conductance between box 0 and the surface is Dnorm x (1 + 2^(1/12)).
constexpr double kSurfaceConductance = 2.05946309436;

/// Rates above this are computed on a scaled row of the system (electrode_rates) or
/// held there with their ratio kept (a network).
constexpr double kLargestElectrodeRate = 1e250;

/// The surface balance of couples that share species beyond a chain, factorised at
/// one potential (electrode_network.h), its species numbered as the run's
/// NetworkLayout numbers them.
struct ElectrodeNetwork {
  // The factors of the system: below the diagonal the multipliers (>= 0), above it
  // the magnitudes of the eliminated rows' entries; the pivots as reciprocals.
  double lu[MAX_SPECIES][MAX_SPECIES];
  double inv_pivot[MAX_SPECIES];
};

/// What depends only on the electrode potential: the rate constants of every couple
/// and the forward elimination of the tridiagonal system. The potential is constant
/// through a hold, so these are computed when a hold starts at a new potential, not
/// once per time step.
struct ElectrodeRates {
  double kf[MAX_REDOX];       // reduction rate, dimensionless (Ke dt/dx e^(-alpha eta))
  double kb[MAX_REDOX];       // oxidation rate, dimensionless
  double lower[MAX_REDOX];    // coupling to the previous couple in the chain, or 0
  double bet[MAX_REDOX];      // pivots of the forward elimination
  double w[MAX_REDOX];        // elimination factors (w[0] unused)
  double inv_bet[MAX_REDOX];  // 1 / bet: a time step multiplies instead of dividing
  double n[MAX_REDOX];        // electrons of each couple
  // Couple j is the first in list order to touch the flux of its Ox (its Red): the
  // flux is set to x_j (-x_j) rather than added to.
  bool ox_first[MAX_REDOX];
  bool red_first[MAX_REDOX];
  // The couples share species beyond a chain: the fields above are not used, the
  // step solves the network's system instead.
  bool network;
  ElectrodeNetwork net;
};

/// A potential that moves by the same amount every time step (a linear sweep) moves
/// each rate by a constant factor: kf by e^(-alpha n f dE), kb by e^((1 - alpha) n f dE).
/// For couples that share no species with another couple, the rates of the next step
/// are then two multiplications and one division per couple instead of two
/// exponentials and the whole elimination.
struct RateSteps {
  double kf[MAX_REDOX];        // factor of kf per time step
  double kb[MAX_REDOX];        // factor of kb per time step
  double inv_gox[MAX_REDOX];   // 1 / conductance of box 0 to the surface, Ox
  double inv_gred[MAX_REDOX];  // the same for Red
};

}  // namespace zan
