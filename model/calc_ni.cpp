/*
 * Sets par.NI in two stages: a starting value, the user's own if 4 or more, else by technique and
 * scan increment, which is then raised where the fastest reaction needs finer time steps.
 */
#include "model/calc_ni.h"

#include <cmath>

namespace zan {

bool calc_ni(const Mechanism& mech, const double* conc, ExperimentParameters& par) {
  double cmax = conc[0];
  for (int i = 1; i < mech.nspecies && i < MAX_SPECIES; ++i) {
    if (conc[i] >= cmax) cmax = conc[i];
  }
  // Fastest pseudo-first-order rate: second-order constants count with Cmax.
  double kmax = 0;
  for (int j = 0; j < mech.nchem && j < MAX_CHEM; ++j) {
    const ChemicalReaction& r = mech.chem[j];
    double k = r.Kf;
    // Species numbers are one-based, so a number above 0 in both places means two reactants.
    if (r.a > 0 && r.b > 0) k *= cmax;
    if (k > kmax) kmax = k;
    k = r.Kb;
    if (r.c > 0 && r.d > 0) k *= cmax;
    if (k > kmax) kmax = k;
  }
  int ni = par.NI;
  if (ni < 4) {
    const int si = par.SI;
    switch (par.technique) {
      case Technique::CV:
        switch (par.AM) {
          case 2: ni = 16 + 4 * si; break;
          case 3: ni = 8 + 4 * si; break;
          case 4:
          case AM_LINEAR: ni = 4 + 4 * si; break;
          default: ni = 32 + 4 * si; break;  // All, 1/4 and Ramp
        }
        break;
      case Technique::SWV: ni = 16 + 4 * si; break;
      default: ni = 4 + 4 * si; break;
    }
    if (ni < 4) ni = 4;
  }
  // Keep kmax x dt at or below 1/3.
  bool fits = true;
  // With ST 0.01 and kmax 1000 this gives 30, so a starting 12 becomes 30, then 32.
  double m = std::trunc(par.ST * kmax * 3.0);
  if (m > NI_LIMIT || !std::isfinite(m)) {
    m = NI_LIMIT;
    fits = false;
  }
  if (ni < m) ni = static_cast<int>(m);
  if (ni > NI_LIMIT) ni = NI_LIMIT;
  while (ni % 4 != 0) ++ni;
  // NI_LIMIT is itself a multiple of 4, so rounding up cannot pass it or overflow int16_t.
  par.NI = static_cast<int16_t>(ni);
  return fits;
}

}  // namespace zan
