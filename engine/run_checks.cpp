// The conditions under which a run cannot be simulated, refused before the first
// time step with a message that says what is wrong.
#include "base/fatal_error.h"
#include "engine/init_simul.h"

namespace zan {

namespace {

constexpr const char* kRoutine = "Do_Simul";

bool species_in_mechanism(int16_t number, int nspecies) {
  return number >= 1 && number <= nspecies;
}

// 0 stands for "no species" in a reaction.
bool reaction_species_ok(int16_t number, int nspecies) {
  return number == 0 || species_in_mechanism(number, nspecies);
}

void check_mechanism(const Mechanism& m, const double* conc) {
  if (m.nspecies < 1 || m.nspecies > MAX_SPECIES || m.nredox < 1 || m.nredox > MAX_REDOX ||
      m.nchem < 0 || m.nchem > MAX_CHEM) {
    fatal_error("Mechanism needs 1 to 20 species, 1 to 10 couples, 0 to 10 reactions [%s].",
                kRoutine);
  }
  for (int j = 0; j < m.nredox; ++j) {
    if (!species_in_mechanism(m.redox[j].Ox, m.nspecies) ||
        !species_in_mechanism(m.redox[j].Red, m.nspecies)) {
      fatal_error("Species number outside the mechanism [%s].", kRoutine);
    }
  }
  for (int j = 0; j < m.nchem; ++j) {
    const ChemicalReaction& r = m.chem[j];
    if (!reaction_species_ok(r.a, m.nspecies) || !reaction_species_ok(r.b, m.nspecies) ||
        !reaction_species_ok(r.c, m.nspecies) || !reaction_species_ok(r.d, m.nspecies)) {
      fatal_error("Species number outside the mechanism [%s].", kRoutine);
    }
  }
  // The set-up divides by the largest D and the largest concentration.
  float dmax = m.D[0];
  double cmax = conc[0];
  for (int i = 1; i < m.nspecies; ++i) {
    if (m.D[i] >= dmax) dmax = m.D[i];
    if (conc[i] >= cmax) cmax = conc[i];
  }
  if (!(dmax > 0)) fatal_error("Diffusion coefficients must not all be 0 [%s].", kRoutine);
  if (!(cmax > 0)) fatal_error("Concentrations must not all be 0 [%s].", kRoutine);
}

void check_settings(const ExperimentParameters& p) {
  if (p.technique != Technique::CV && p.technique != Technique::SWV &&
      p.technique != Technique::CA && p.technique != Technique::SDC) {
    fatal_error("Unknown technique [%s].", kRoutine);
  }
  if (!(p.ST > 0)) fatal_error("Step time must be above 0 [%s].", kRoutine);
  // A conditioning hold at the pass marker would hold the electrode at -32.76 V.
  if (p.CT > 0 && p.CP == POTENTIAL_PASS) {
    fatal_error("Condition potential must be set for a condition time [%s].", kRoutine);
  }
  // The double layer decays with the time constant RU x DL and is charged by
  // potential changes divided by RU.
  if (p.IR == IrMode::DoubleLayer && !(p.RU > 0 && p.DL > 0)) {
    fatal_error("Double layer needs RU and DL above 0 [%s].", kRoutine);
  }
  if (p.technique == Technique::CA) return;  // a step, no staircase
  if (p.SI < 1) fatal_error("Scan increment must be at least 1 mV [%s].", kRoutine);
  if (p.technique == Technique::CV && (p.AM < AM_ALL || p.AM > AM_RAMP)) {
    fatal_error("Invalid acquisition mode [%s].", kRoutine);
  }
  if (p.segments < 1 || p.segments > 3) fatal_error("Invalid ncycle in %s\n", kRoutine);
}

}  // namespace

void check_run(const SimRun& run) {
  check_mechanism(*run.mech, run.conc);
  check_settings(*run.par);
}

}  // namespace zan
