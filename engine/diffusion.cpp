// Explicit diffusion on the expanding grid. Box k has width dx 2^(k/6); boxes k and
// k + 1 exchange lambda0 2^(-(2k+1)/12) (C[k+1] - C[k]) per step (units of dx Cmax),
// so box k changes by
//   lambda0 (2^(-(4k+1)/12) (C[k+1] - C[k]) - 2^(-(4k-1)/12) (C[k] - C[k-1])).
// The factor 2^(-4k/12) comes from halving lambda after every group of three boxes;
// within a group three fixed coefficient pairs remain. Every difference is taken
// from the values at the start of the step, and the scheme conserves material.
#include "engine/box_transport.h"

namespace zan {

void diffuse_boxes(SimRun& run) {
  const Mechanism& m = *run.mech;
  SimState& st = *run.state;
  const int groups = st.NS / 3;  // NS = 1 + 3 groups; box NS stays at the bulk value
  for (int i = 0; i < m.nspecies; ++i) {
    double* c = st.profiles[i];
    double lambda = m.D[i];
    double d = c[1] - c[0];
    c[0] = c[0] + lambda * 0.943874312682 * d - st.flux[i];  // 2^(-1/12)
    for (int g = 0, k = 1; g < groups; ++g, k += 3) {
      const double p = c[k + 1] - c[k];
      const double q = c[k + 2] - c[k + 1];
      const double r = c[k + 3] - c[k + 2];
      c[k] = c[k] + lambda * (0.749153538438 * p - 0.840896415254 * d);          // 2^(-5/12), 2^(-3/12)
      c[k + 1] = c[k + 1] + lambda * (0.594603557501 * q - 0.667419927085 * p);  // 2^(-9/12), 2^(-7/12)
      c[k + 2] = c[k + 2] + lambda * (0.471937156342 * r - 0.52973154718 * q);   // 2^(-13/12), 2^(-11/12)
      d = r;
      lambda = lambda / 2.0;
    }
  }
}

}  // namespace zan
