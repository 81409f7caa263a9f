// The conditions under which a run cannot be simulated, refused before the first
// time step with a message that says what is wrong.
#include "engine/run_checks.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "base/fatal_error.h"
#include "engine/init_simul.h"
#include "engine/run_size.h"
#include "model/calc_ni.h"

namespace zan {

namespace {

constexpr const char* kRoutine = "Do_Simul";

bool species_in_mechanism(int16_t number, int nspecies) { return number >= 1 && number <= nspecies; }

// 0 stands for "no species" in a reaction.
bool reaction_species_ok(int16_t number, int nspecies) {
  return number == 0 || species_in_mechanism(number, nspecies);
}

// The fault of the mechanism, or nullptr.
const char* mechanism_fault(const Mechanism& m, const double* conc) {
  if (m.nspecies < 1 || m.nspecies > MAX_SPECIES || m.nredox < 1 || m.nredox > MAX_REDOX || m.nchem < 0 ||
      m.nchem > MAX_CHEM) {
    return "Mechanism needs 1 to 20 species, 1 to 10 couples, 0 to 10 reactions";
  }
  for (int j = 0; j < m.nredox; ++j) {
    if (!species_in_mechanism(m.redox[j].Ox, m.nspecies) || !species_in_mechanism(m.redox[j].Red, m.nspecies)) {
      return "Species number outside the mechanism";
    }
  }
  for (int j = 0; j < m.nchem; ++j) {
    const ChemicalReaction& r = m.chem[j];
    if (!reaction_species_ok(r.a, m.nspecies) || !reaction_species_ok(r.b, m.nspecies) ||
        !reaction_species_ok(r.c, m.nspecies) || !reaction_species_ok(r.d, m.nspecies)) {
      return "Species number outside the mechanism";
    }
  }
  // The set-up divides by the largest D and the largest concentration.
  float dmax = m.D[0];
  double cmax = conc[0];
  for (int i = 1; i < m.nspecies; ++i) {
    if (m.D[i] >= dmax) dmax = m.D[i];
    if (conc[i] >= cmax) cmax = conc[i];
  }
  if (!(dmax > 0)) return "Diffusion coefficients must not all be 0";
  if (!(cmax > 0)) return "Concentrations must not all be 0";
  return nullptr;
}

// The fault of the settings other than the number of segments, or nullptr.
const char* settings_fault(const ExperimentParameters& p) {
  if (p.technique != Technique::CV && p.technique != Technique::SWV && p.technique != Technique::CA &&
      p.technique != Technique::SDC) {
    return "Unknown technique";
  }
  if (!(p.ST > 0)) return "Step time must be above 0";
  // A conditioning hold at the pass marker would hold the electrode at -32.76 V.
  if (p.CT > 0 && p.CP == POTENTIAL_PASS) return "Condition potential must be set for a condition time";
  // The double layer decays with the time constant RU x DL and is charged by
  // potential changes divided by RU.
  if (p.IR == IrMode::DoubleLayer && !(p.RU > 0 && p.DL > 0)) {
    return "Double layer needs RU and DL above 0";
  }
  if (p.technique == Technique::CA) return nullptr;  // a step, no staircase
  if (p.SI < 1) return "Scan increment must be at least 1 mV";
  if (p.technique == Technique::CV && (p.AM < AM_ALL || p.AM > AM_LINEAR)) {
    return "Invalid acquisition mode";
  }
  return nullptr;
}

bool segments_ok(const ExperimentParameters& p) { return p.segments >= 1 && p.segments <= 3; }

std::string with_number(const char* format, double v) {
  char text[120];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

std::string with_index(const char* format, int k) {
  char text[120];
  std::snprintf(text, sizeof text, format, k);
  return text;
}

// The quantities init_simul derives, each finite and within its field, or the
// sentence that names the first one that is not. p has NI set by calc_ni.
std::string derived_fault(const Mechanism& m, const double* conc, const ExperimentParameters& p) {
  if (p.NP < 1 || p.NP > MAX_POINTS) return with_number("Number of points must be 1 to 4000, not %.0f", p.NP);
  for (int i = 0; i < m.nspecies; ++i) {
    if (!std::isfinite(conc[i])) return with_index("Concentration of species %d must be a finite number", i + 1);
    // Below 0 a concentration turns the rate of a second-order reaction against its
    // driving force, as a negative rate constant does.
    if (conc[i] < 0) return with_index("Concentration of species %d must not be negative", i + 1);
    if (!std::isfinite(m.D[i])) return with_index("D of species %d must be a finite number", i + 1);
    // Diffusion with a negative coefficient sharpens every difference between boxes,
    // and a species fed back into the electrode's grows without bound.
    if (m.D[i] < 0) return with_index("D of species %d must not be negative", i + 1);
  }
  const RunSize size = run_size(m, p);
  if (!(size.dt > 0) || !(size.dx > 0) || !std::isfinite(size.dx)) {
    return with_number("Time step too small (ST / NI = %G s)", size.dt);
  }
  if (!std::isfinite(size.time_steps)) return "Experiment too long: the time steps cannot be counted";
  double cmax = conc[0];
  for (int i = 1; i < m.nspecies; ++i) {
    if (conc[i] >= cmax) cmax = conc[i];
  }
  // The set-up divides every D by the largest, in 32 bits, as here.
  double dmax = m.D[0];
  for (int i = 1; i < m.nspecies; ++i) {
    if (m.D[i] >= dmax) dmax = m.D[i];
  }
  for (int j = 0; j < m.nredox; ++j) {
    const RedoxCouple& c = m.redox[j];
    // A couple takes up at least one electron: with n below 1 its Nernst factor turns
    // the wrong way, and the surface rows grow without bound (n -400 gave no numbers).
    if (c.n < 1) return with_index("Electrons of couple %d must be at least 1", j + 1);
    // The surface exchanges with box 0 through D x (1 + 2^(1/12)): a couple's species
    // without diffusion would divide its rates by 0.
    for (int16_t species : {c.Ox, c.Red}) {
      if (!(m.D[species - 1] > 0)) {
        return with_index("D of species %d must be above 0: it reacts at the electrode", species);
      }
      if (!(static_cast<float>(m.D[species - 1] * 0.45 / dmax) > 0)) {
        return with_index("D of species %d too small beside the largest D: it reacts at the electrode", species);
      }
    }
    // In box units the heterogeneous rate constant is Ke x dt / dx.
    if (!(c.Ke >= 0) || !std::isfinite(c.Ke * size.dt / size.dx)) {
      return with_index("Ke of couple %d too large for the time step", j + 1);
    }
    if (!std::isfinite(c.alpha)) return with_index("Alpha of couple %d must be a finite number", j + 1);
  }
  for (int j = 0; j < m.nchem; ++j) {
    const ChemicalReaction& r = m.chem[j];
    // Per time step, second-order constants in units of Cmax.
    if (!std::isfinite(r.Kf * size.dt * cmax) || !std::isfinite(r.Kb * size.dt * cmax)) {
      return with_index("Rate constants of reaction %d must be finite numbers", j + 1);
    }
    // A negative constant runs the reaction against its own driving force, and the
    // concentrations it feeds on go below 0 and grow without bound.
    if (r.Kf < 0 || r.Kb < 0) return with_index("Rate constants of reaction %d must not be negative", j + 1);
  }
  // Currents are stored in 32 bits. A run's current is its scale (amperes per unit of
  // surface flux, Cmax dx / dt over the area) times the electrons of its couples times
  // a flux of at most a few Cmax (reactions may gather several species' worth into
  // one); an accuracy target's finer runs raise the scale by sqrt of their NI over
  // this one. 1e308 mM of a species made the scale infinite and the currents no numbers.
  double electrons = 0;
  for (int j = 0; j < m.nredox; ++j) electrons += m.redox[j].n;
  double scale = amperes_per_flux(p, size.dx, size.dt, cmax);
  if (p.AC > 0) scale *= std::sqrt(static_cast<double>(NI_LIMIT) / p.NI);
  if (!(scale * electrons * m.nspecies < std::numeric_limits<float>::max())) {
    return "Concentration and area too large: the currents would pass 3.4E+38 A";
  }
  return "";
}

// The couple that closes a cycle of species around which the electrons do not add
// up to 0 (a couple whose Ox is its Red among them), or -1. Going round a cycle of
// couples returns to the species it started from, with the charge it started with; a
// cycle that takes up electrons on the way would carry a current without end.
int unbalanced_couple(const Mechanism& m) {
  // Electrons taken up in reaching each species from the first of its group.
  long electrons[MAX_SPECIES + 1] = {};
  bool counted[MAX_SPECIES + 1] = {};
  for (;;) {
    bool more = false;
    for (int j = 0; j < m.nredox; ++j) {
      const RedoxCouple& c = m.redox[j];
      if (counted[c.Ox] == counted[c.Red]) continue;
      if (counted[c.Ox]) {
        electrons[c.Red] = electrons[c.Ox] + c.n;
        counted[c.Red] = true;
      } else {
        electrons[c.Ox] = electrons[c.Red] - c.n;
        counted[c.Ox] = true;
      }
      more = true;
    }
    if (more) continue;
    int first = 0;
    for (int j = 0; j < m.nredox && first == 0; ++j) {
      if (!counted[m.redox[j].Ox]) first = m.redox[j].Ox;
    }
    if (first == 0) break;
    counted[first] = true;
  }
  for (int j = 0; j < m.nredox; ++j) {
    const RedoxCouple& c = m.redox[j];
    if (electrons[c.Red] - electrons[c.Ox] != c.n) return j;
  }
  return -1;
}

}  // namespace

namespace {

constexpr const char* kTooFastChemistry = "Chemistry needs more than 32764 time steps per step";

// The faults beyond the engine's own, in order; kTooFastChemistry when calc_ni finds
// no NI. REQUIRES: no mechanism or settings fault.
std::string poison_fault(const Mechanism& m, const double* conc, const ExperimentParameters& par) {
  // F/(R T) divides by the temperature; NI and dt divide the step time.
  if (!(par.TE > 0) || !std::isfinite(par.TE)) return "Temperature must be above 0 K";
  if (!std::isfinite(par.ST)) return "Step time must be a finite number";
  if (const int j = unbalanced_couple(m); j >= 0) {
    return with_index("Couple %d closes a cycle of species whose electrons do not add up to 0", j + 1);
  }
  ExperimentParameters p = par;
  if (!calc_ni(m, conc, p)) return kTooFastChemistry;
  return derived_fault(m, conc, p);
}

bool engine_refuses(const Mechanism& m, const double* conc, const ExperimentParameters& par) {
  return mechanism_fault(m, conc) || settings_fault(par) || (par.technique != Technique::CA && !segments_ok(par));
}

}  // namespace

std::string run_refusal(const Mechanism& m, const double* conc, const ExperimentParameters& par) {
  if (const char* fault = mechanism_fault(m, conc)) return fault;
  if (const char* fault = settings_fault(par)) return fault;
  if (par.technique != Technique::CA && !segments_ok(par)) return "Invalid number of segments";
  return poison_fault(m, conc, par);
}

std::string poison_refusal(const Mechanism& m, const double* conc, const ExperimentParameters& par) {
  if (engine_refuses(m, conc, par)) return "";
  std::string fault = poison_fault(m, conc, par);
  return fault == kTooFastChemistry ? "" : fault;
}

void check_run(const SimRun& run) {
  const char* fault = mechanism_fault(*run.mech, run.conc);
  if (!fault) fault = settings_fault(*run.par);
  if (fault) fatal_error((std::string(fault) + " [%s].").c_str(), kRoutine);
  if (run.par->technique != Technique::CA && !segments_ok(*run.par)) {
    fatal_error("Invalid ncycle in %s\n", kRoutine);
  }
}

}  // namespace zan
