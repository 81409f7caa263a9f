// Set-up of one simulation: time step, space grid, and every constant folded into
// box units once, so that the per-step loops do no unit conversion.
#include "engine/init_simul.h"

#include <cmath>
#include <numbers>
#include <string>

#include "base/constants.h"
#include "base/fatal_error.h"
#include "engine/box_coefficients.h"
#include "engine/electrode.h"
#include "engine/electrode_network.h"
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

// The largest diffusion coefficient and concentration, the units of the box scheme; a
// later value equal to the maximum replaces it.
struct BoxUnits {
  double dmax;  // cm^2/s
  double cmax;  // mM
};

BoxUnits box_units(const Mechanism& phys, const double* conc) {
  BoxUnits u{phys.D[0], conc[0]};
  for (int i = 1; i < phys.nspecies; ++i) {
    if (phys.D[i] >= u.dmax) u.dmax = phys.D[i];
    if (conc[i] >= u.cmax) u.cmax = conc[i];
  }
  return u;
}

// Dimensionless diffusion coefficients (box 0 at the stability limit 0.45 for the
// fastest species) and the bulk concentration kept in the last entry of each profile.
void box_diffusion(const Mechanism& phys, const double* conc, BoxUnits u, SimState& st) {
  for (int i = 0; i < phys.nspecies; ++i) {
    st.box.D[i] = static_cast<float>(phys.D[i] * 0.45 / u.dmax);
    st.profiles[i][PROFILE_BOXES - 1] = conc[i] / u.cmax;
  }
}

// Zero-based reaction species (-1: none), the rate constants as given, and the
// stoichiometric table: what each reaction makes of each species.
void box_reactions(const Mechanism& phys, SimState& st) {
  BoxMechanism& m = st.box;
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
    for (int i = 0; i < phys.nspecies; ++i) {
      st.stoich[i][j] = static_cast<int16_t>((i == r.c) + (i == r.d) - (i == r.a) - (i == r.b));
    }
  }
}

// The time step, the width of box 0 from the stability choice 0.45, and a grid that
// reaches six diffusion lengths of the fastest species over the whole experiment.
void time_and_space(BoxUnits u, SimRun& run) {
  const ExperimentParameters& p = *run.par;
  SimState& st = *run.state;
  st.dt = p.ST / p.NI;
  st.dx = std::sqrt(st.dt * u.dmax / 0.45);
  const double tsim = experiment_duration(p);
  st.eprev = starting_potential(p);
  int boxes = grid_size(st.dx, 6.0 * std::sqrt(u.dmax * tsim));
  st.NS_needed = static_cast<int16_t>(boxes);
  st.NS = boxes >= PROFILE_BOXES ? accept_large_grid(boxes, run) : static_cast<int16_t>(boxes);
}

// Heterogeneous rate constants in box units, zero-based couple species.
void box_couples(const Mechanism& phys, SimState& st) {
  for (int j = 0; j < st.box.nredox; ++j) {
    const RedoxCouple& given = phys.redox[j];
    BoxCouple& c = st.box.redox[j];
    c.Ke = given.Ke * st.dt / st.dx;
    c.Ox = static_cast<int16_t>(given.Ox - 1);
    c.Red = static_cast<int16_t>(given.Red - 1);
    c.n = given.n;
    c.E = given.E;
    c.alpha = given.alpha;
  }
  st.box.network = couples_form_network(st.box);
  st.box.layout = network_layout(st.box);
  st.box.isolated = couples_isolated(st.box);
}

// Every box of the grid at the bulk concentration, no flux at the electrode.
void fill_bulk(const double* conc, BoxUnits u, SimState& st) {
  for (int i = 0; i < st.box.nspecies; ++i) {
    st.flux[i] = 0;
    for (int k = 0; k <= st.NS; ++k) st.profiles[i][k] = conc[i] / u.cmax;
  }
}

// Homogeneous rate constants per time step, second-order ones in units of Cmax.
void rates_per_step(BoxUnits u, SimState& st) {
  for (int j = 0; j < st.box.nchem; ++j) {
    BoxReaction& r = st.box.chem[j];
    r.Kf = r.Kf * st.dt;
    if (r.a >= 0 && r.b >= 0) r.Kf = r.Kf * u.cmax;
    r.Kb = r.Kb * st.dt;
    if (r.c >= 0 && r.d >= 0) r.Kb = r.Kb * u.cmax;
  }
}

// The threshold of the fast chemistry, the quarter and half steps, F/(R T) per mV.
void step_constants(const ExperimentParameters& p, SimState& st) {
  st.fast_threshold = p.AP == ChemApprox::Fast ? st.dt / 100.0 : 0;
  st.NI4 = static_cast<int16_t>(p.NI / 4);
  st.NI2 = static_cast<int16_t>(p.NI / 2);
  st.frt = FARADAY_OVER_R_PER_MV / p.TE;
}

void current_scale(const ExperimentParameters& p, BoxUnits u, SimState& st) {
  st.iscale = amperes_per_flux(p, st.dx, st.dt, u.cmax);
}

// Ohmic drop and double-layer charging: no resistance without IR, the per-step decay
// of the charging current through RU and DL.
void ohmic_drop(ExperimentParameters& p, SimState& st) {
  st.icharge = 0;
  if (p.IR == IrMode::None) p.RU = 0;
  if (p.IR == IrMode::DoubleLayer) st.decay = std::exp(-st.dt / ((p.RU / 1000.0) * p.DL));
}

}  // namespace

// The flux is in Cmax (mM) x dx (cm) per dt; FARADAY_MICRO carries the 1e-6 from
// mM cm to mol/cm^2.
double amperes_per_flux(const ExperimentParameters& p, double dx, double dt, double cmax) {
  return times_area(dx * cmax / dt * FARADAY_MICRO, p);
}

void init_simul(SimRun& run) {
  check_run(run);
  const Mechanism& phys = *run.mech;
  ExperimentParameters& p = *run.par;
  SimState& st = *run.state;
  st.box = BoxMechanism();
  st.rates_valid = false;  // rates of an earlier run's mechanism
  st.sweep_steps_valid = false;
  st.box.nspecies = phys.nspecies;
  st.box.nchem = phys.nchem;
  st.box.nredox = phys.nredox;

  const BoxUnits units = box_units(phys, run.conc);
  box_diffusion(phys, run.conc, units, st);
  if (!calc_ni(phys, run.conc, p)) {
    fatal_error("Chemistry needs more than 32764 time steps per step [%s].", "Do_Simul");
  }
  box_reactions(phys, st);
  time_and_space(units, run);
  box_couples(phys, st);
  fill_bulk(run.conc, units, st);
  rates_per_step(units, st);
  step_constants(p, st);
  current_scale(p, units, st);
  ohmic_drop(p, st);
  // The constants of the diffusion and chemistry loops.
  fold_box_coefficients(run);
}

}  // namespace zan
