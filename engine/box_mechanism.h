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

/// How the surface balance of the couples numbers their species (electrode_network.h):
/// in the order the couples first touch them. It depends on the couples and the
/// diffusion coefficients alone, so the set-up fixes it once for the run.
struct NetworkLayout {
  int nspecies = 0;                // species the couples touch
  int16_t species[MAX_SPECIES]{};  // their profile rows
  int16_t ox[MAX_REDOX]{};         // network number of each couple's Ox
  int16_t red[MAX_REDOX]{};        // and of its Red
  double g[MAX_SPECIES]{};         // conductance between box 0 and the surface
  double charge[MAX_SPECIES]{};    // electrons taken up in reaching each species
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
  // No couple shares a species with another: a linear sweep then moves every rate by
  // constant factors (RateSteps). Fixed with the couples at set-up as well.
  bool isolated = false;
  // The surface balance's numbering of the species, also for a chain: where the
  // chain's elimination would cancel, that potential is solved as a network.
  NetworkLayout layout;
};

}  // namespace zan
