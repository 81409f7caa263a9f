// Folding of the box-loop constants, once per simulation.
#include "engine/box_coefficients.h"

#include "engine/simulation.h"

namespace zan {

namespace {

// The scheme's coefficient pairs of the three boxes of a group (2^(-5/12), 2^(-3/12);
// 2^(-9/12), 2^(-7/12); 2^(-13/12), 2^(-11/12)) and of box 0 (2^(-1/12)).
constexpr double kBox0 = 0.943874312682;
constexpr double kGroupA[3] = {0.749153538438, 0.594603557501, 0.471937156342};
constexpr double kGroupB[3] = {0.840896415254, 0.667419927085, 0.52973154718};

void fold_diffusion(const Mechanism& m, int NS, DiffusionCoefficients& co) {
  for (int i = 0; i < m.nspecies; ++i) {
    double lambda = m.D[i];
    co.a[i][0] = lambda * kBox0;
    co.b[i][0] = 0;
    for (int g = 0, k = 1; g < NS / 3; ++g, k += 3) {  // NS = 1 + 3 groups
      for (int n = 0; n < 3; ++n) {
        co.a[i][k + n] = lambda * kGroupA[n];
        co.b[i][k + n] = lambda * kGroupB[n];
      }
      lambda = lambda / 2.0;  // exact: 2^(-4k/12) over every three boxes
    }
  }
}

}  // namespace

void fold_box_coefficients(SimRun& run) {
  const Mechanism& m = *run.mech;
  SimState& st = *run.state;
  fold_diffusion(m, st.NS, st.diffusion);
}

}  // namespace zan
