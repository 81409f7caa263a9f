// Set-up of one simulation: time step, space grid, and every constant folded into
// box units once, so that the per-step loops do no unit conversion.
#include "engine/init_simul.h"

#include <cmath>
#include <numbers>
#include <string>

#include "base/constants.h"
#include "base/fatal_error.h"
#include "engine/box_coefficients.h"
#include "engine/run_size.h"
#include "model/calc_ni.h"

namespace zan {

namespace {

// Potential of the electrode before the first hold, mV.
int16_t starting_potential(const ExperimentParameters& p) {
  int16_t e = p.IP;
  if (p.CT > 0) e = p.CP;
  if (p.ET > 0) e = p.IP;
  return e;
}

// The grid would need more boxes than a profile row holds: the run's policy decides
// whether it goes on with the largest grid (97); Ask without an observer accepts.
int16_t accept_large_grid(int ns, SimRun& run) {
  bool go_on = run.large_grid != LargeGrid::Refuse;
  if (run.large_grid == LargeGrid::Ask && run.observer) {
    go_on = run.observer->continue_with_large_grid(ns, PROFILE_BOXES);
  }
  if (!go_on) fatal_error("NS too large [%s]\n", std::to_string(ns).c_str());
  while (ns >= PROFILE_BOXES) ns = ns - 3;
  return static_cast<int16_t>(ns);
}

// Current scale times the electrode area (cm^2). A DME is taken at the end of its
// life ST: a sphere of mercury flow MF (mg/s) x ST, times sqrt(7/3) for the
// expanding drop; 170022.9944122796 is 4 pi times the density of mercury in mg/cm^3.
double times_area(double iscale, const ExperimentParameters& p) {
  if (p.WE == ElectrodeKind::DME) {
    return iscale * std::sqrt(2.3333333333333335) * 4.0 * std::numbers::pi *
           std::pow((p.AR * 3.0 * p.ST) / 170022.9944122796, 0.6666666666666666);
  }
  return iscale * p.AR;
}

}  // namespace

void init_simul(SimRun& run) {
  check_run(run);
  const Mechanism& phys = *run.mech;
  ExperimentParameters& p = *run.par;
  SimState& st = *run.state;
  BoxMechanism& m = st.box;
  const double* conc = run.conc;
  const int ns = phys.nspecies;
  m = BoxMechanism();
  st.rates_valid = false;  // rates of an earlier run's mechanism
  m.nspecies = phys.nspecies;
  m.nchem = phys.nchem;
  m.nredox = phys.nredox;

  // 1. Largest D and concentration; a later value equal to the maximum replaces it.
  double dmax = phys.D[0];
  double cmax = conc[0];
  for (int i = 1; i < ns; ++i) {
    if (phys.D[i] >= dmax) dmax = phys.D[i];
    if (conc[i] >= cmax) cmax = conc[i];
  }

  // 2. Dimensionless diffusion coefficient of box 0, and the bulk in entry 99.
  for (int i = 0; i < ns; ++i) {
    m.D[i] = static_cast<float>(phys.D[i] * 0.45 / dmax);
    st.profiles[i][PROFILE_BOXES - 1] = conc[i] / cmax;
  }

  // 3. Time steps per potential step, from the physical rates.
  if (!calc_ni(phys, conc, p)) {
    fatal_error("Chemistry needs more than 32764 time steps per step [%s].", "Do_Simul");
  }

  // 4. Zero-based reaction species (-1: none) and the stoichiometric table.
  for (auto& row : st.stoich) {
    for (auto& s : row) s = 0;
  }
  for (int j = 0; j < m.nchem; ++j) {
    const ChemicalReaction& given = phys.chem[j];
    BoxReaction& r = m.chem[j];
    r.a = static_cast<int16_t>(given.a - 1);
    r.b = static_cast<int16_t>(given.b - 1);
    r.c = static_cast<int16_t>(given.c - 1);
    r.d = static_cast<int16_t>(given.d - 1);
    r.Kf = given.Kf;
    r.Kb = given.Kb;
    for (int i = 0; i < ns; ++i) {
      st.stoich[i][j] = static_cast<int16_t>((i == r.c) + (i == r.d) - (i == r.a) - (i == r.b));
    }
  }

  // 5, 6. Time step and the width of box 0 from the stability choice 0.45.
  st.dt = p.ST / p.NI;
  st.dx = std::sqrt(st.dt * dmax / 0.45);

  // 7, 8, 9. Grid reaching six diffusion lengths over the whole experiment.
  const double tsim = experiment_duration(p);
  st.eprev = starting_potential(p);
  int boxes = grid_size(st.dx, 6.0 * std::sqrt(dmax * tsim));
  st.NS_needed = static_cast<int16_t>(boxes);
  st.NS = boxes >= PROFILE_BOXES ? accept_large_grid(boxes, run) : static_cast<int16_t>(boxes);

  // 10. Heterogeneous rate constants in box units, zero-based couple species.
  for (int j = 0; j < m.nredox; ++j) {
    const RedoxCouple& given = phys.redox[j];
    BoxCouple& c = m.redox[j];
    c.Ke = given.Ke * st.dt / st.dx;
    c.Ox = static_cast<int16_t>(given.Ox - 1);
    c.Red = static_cast<int16_t>(given.Red - 1);
    c.n = given.n;
    c.E = given.E;
    c.alpha = given.alpha;
  }

  // 11. Bulk concentrations everywhere.
  for (int i = 0; i < ns; ++i) {
    st.flux[i] = 0;
    for (int k = 0; k <= st.NS; ++k) st.profiles[i][k] = conc[i] / cmax;
  }

  // 12. Homogeneous rate constants per time step, second order ones in units of Cmax.
  for (int j = 0; j < m.nchem; ++j) {
    BoxReaction& r = m.chem[j];
    r.Kf = r.Kf * st.dt;
    if (r.a >= 0 && r.b >= 0) r.Kf = r.Kf * cmax;
    r.Kb = r.Kb * st.dt;
    if (r.c >= 0 && r.d >= 0) r.Kb = r.Kb * cmax;
  }

  // 13 to 15.
  st.fast_threshold = p.AP == ChemApprox::Fast ? st.dt / 100.0 : 0;
  st.NI4 = static_cast<int16_t>(p.NI / 4);
  st.NI2 = static_cast<int16_t>(p.NI / 2);
  st.frt = FARADAY_OVER_R_PER_MV / p.TE;  // F/(R T) per mV

  // 16, 17. Amperes per unit of dimensionless flux: the flux is in Cmax (mM) x dx (cm)
  // per dt; FARADAY_MICRO carries the 1e-6 from mM cm to mol/cm^2.
  st.iscale = st.dx * cmax / st.dt * FARADAY_MICRO;
  st.iscale = times_area(st.iscale, p);

  // 18. Ohmic drop and charging.
  st.icharge = 0;
  if (p.IR == IrMode::None) p.RU = 0;
  if (p.IR == IrMode::DoubleLayer) st.decay = std::exp(-st.dt / ((p.RU / 1000.0) * p.DL));

  // The constants of the diffusion and chemistry loops.
  fold_box_coefficients(run);
}

}  // namespace zan
