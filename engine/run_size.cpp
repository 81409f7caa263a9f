#include "engine/run_size.h"

#include <algorithm>
#include <cmath>

namespace zan {

double experiment_duration(const ExperimentParameters& p) {
  double tsim = p.NP * p.ST;
  switch (p.technique) {
    case Technique::CV:
      if (p.AM == AM_ALL) tsim = tsim / 4;
      break;
    case Technique::SWV:
      tsim = tsim / 2;
      if (p.AM == AM_ALL) tsim = tsim / 4;
      break;
    default: break;
  }
  if (p.technique != Technique::CA) {
    if (p.VD > 0) tsim = tsim + (p.segments - 1) * p.VD;
    // The programme runs at least one cycle, whatever NC says (0 when passed): sized
    // for none, the grid was 4 boxes and the bulk stood at the electrode.
    tsim = tsim * std::max<int>(p.NC, 1);
  }
  if (p.CT > 0) tsim = tsim + p.CT;
  if (p.ET > 0) tsim = tsim + p.ET;
  return tsim;
}

// X / (e^beta - 1) is the distance covered up to the middle of box NS - 1, give or
// take half a box.
int grid_size(double dx, double L) {
  const double beta = std::log(2.0) / 6.0;
  int ns = 1;
  double X;
  do {
    ns = ns + 3;
    X = (std::exp((ns - 0.5) * beta) - 1) * dx;
  } while (!(X / (std::exp(beta) - 1) >= L) && ns < 30000);  // L not finite: give up
  return ns;
}

RunSize run_size(const Mechanism& m, const ExperimentParameters& p) {
  RunSize r;
  double dmax = m.D[0];
  for (int i = 1; i < m.nspecies; ++i) {
    if (m.D[i] >= dmax) dmax = m.D[i];
  }
  r.dt = p.ST / p.NI;
  r.dx = std::sqrt(r.dt * dmax / 0.45);
  // Six diffusion lengths of the fastest species over the whole experiment.
  const double tsim = experiment_duration(p);
  r.boxes = grid_size(r.dx, 6.0 * std::sqrt(dmax * tsim));
  int simulated = r.boxes;
  while (simulated >= PROFILE_BOXES) simulated -= 3;
  r.time_steps = tsim / r.dt;
  r.box_updates = r.time_steps * (simulated + 1) * m.nspecies;
  return r;
}

}  // namespace zan
