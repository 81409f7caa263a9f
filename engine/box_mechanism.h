// The mechanism in box units: what init_simul makes of a Mechanism for the time
// steps. The Mechanism a run is handed keeps its physical units (Ke in cm/s, Kf in
// 1/s, D in cm^2/s, 1-based species); this record holds the same reactions in the
// units of the scheme, so the two meanings never share a field.
#pragma once

#include <cstdint>

#include "base/limits.h"

namespace zan {

/// Ox + n e- <=> Red, in box units.
struct BoxCouple {
  int16_t Ox = -1;  // zero-based species; -1 for the couples past nredox
  int16_t Red = -1;
  int16_t n = 1;       // electrons
  int16_t E = 0;       // formal potential, mV
  double Ke = 0;       // heterogeneous rate constant x dt / dx (dimensionless)
  double alpha = 0.5;  // transfer coefficient
};

/// a + b <=> c + d, in box units.
struct BoxReaction {
  int16_t a = -1, b = -1;  // zero-based species, -1: none
  int16_t c = -1, d = -1;
  double Kf = 0;  // forward rate x dt, and x Cmax when both a and b are set
  double Kb = 0;  // backward rate x dt, and x Cmax when both c and d are set
};

struct BoxMechanism {
  int16_t nspecies = 0;
  int16_t nchem = 0;
  int16_t nredox = 0;
  float D[MAX_SPECIES] = {};  // D x 0.45 / Dmax: 0.45 for the fastest species
  BoxCouple redox[MAX_REDOX];
  BoxReaction chem[MAX_CHEM];
  // The couples share species beyond a chain in list order (couples_form_network):
  // fixed with the couples at set-up, so that the electrode's rates, worked out at
  // every potential, do not test the couples' graph again each time.
  bool network = false;
};

}  // namespace zan
