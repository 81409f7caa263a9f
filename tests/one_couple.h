// The one-couple mechanism most tests and benchmarks simulate or write.
#pragma once

#include "model/model.h"

namespace zan::test {

/// The couple A + e <=> B: n 1, E -500 mV, Ke (cm/s) as given, alpha 0.5, D 1e-5 cm^2/s
/// for both species, 1 mM of A and no B, no reactions. The settings stay as they are.
inline void one_couple(Model& m, double ke = 1e4) {
  m.mech.nspecies = 2;
  m.mech.nredox = 1;
  m.mech.nchem = 0;
  m.mech.D[0] = m.mech.D[1] = 1e-5f;
  m.mech.redox[0] = RedoxCouple{1, 2, 1, -500, ke, 0.5};
  m.conc[0] = 1;
  m.conc[1] = 0;
}

}  // namespace zan::test
