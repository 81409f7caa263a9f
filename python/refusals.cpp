/*
 * Puts into words why a value was refused: parameter_refusal for the experiment settings,
 * mechanism_refusal for the mechanism values, and command_error to join such a reason to the
 * refused command. The functions take the refusal as given and test the value only far enough to
 * choose between sentences, so many keywords answer with a rule even for a value that keeps it.
 * Call them after a refusal, not to decide one.
 */
#include "python/refusals.h"

#include <cmath>
#include <cstdlib>

#include "base/number_scan.h"
#include "model/keywords.h"
#include "model/param_code.h"

namespace zan {

namespace {

// Potentials are held in whole millivolts in 16 bits.
bool in_millivolts(double volts) {
  // Rounds to the nearest millivolt and compares as double, so a large value cannot overflow:
  // 32.767 V gives 32767 and passes, 32.768 V gives 32768 and fails.
  const double mv = std::floor(volts * 1000.0 + 0.5);
  return mv >= INT16_MIN && mv <= INT16_MAX;
}

std::string named(const char* name, const char* rule) { return std::string(name) + " " + rule; }

// An empty result means that the value itself breaks no rule here; the KW_V2 and KW_E2 case relies
// on that.
std::string potential_rule(const char* name, bool pass, double v, bool pass_refused) {
  if (pass && pass_refused) return named(name, "cannot be None here");
  if (!pass && !in_millivolts(v)) return named(name, "must lie within -32.768 .. 32.767 V");
  return "";
}

}  // namespace

std::string parameter_refusal(const ExperimentParameters& p, int16_t keyword, const char* name,
                              const std::string& text) {
  // Only the first letter decides on a pass, and v is then a mere placeholder 0, so a case must
  // ask pass before it judges v.
  const bool pass = !text.empty() && (text[0] == 'p' || text[0] == 'P');
  const double v = pass ? 0.0 : leading_number(text.c_str());
  const bool ca = p.technique == Technique::CA;
  if (!pass && !std::isfinite(v)) return named(name, "must be a finite number");
  switch (keyword) {
    case KW_SR:
      if (pass || !(v > 0)) return named(name, "must be above 0 V/s");
      // Left for a finite rate above 0: SR 0 stops at the line before, a tiny positive rate ends
      // here.
      return named(name, "is too small: the step time SI / SR does not fit");
    case KW_SI:
      if (pass || v < 0.9) return named(name, "must be at least 1 mV");
      return named(name, "must be at most 32767 mV");
    case KW_PH: return named(name, "must lie within -32768 .. 32767 mV");
    case KW_AR:
    case KW_MF:
      if (pass || !(v > 0)) return named(name, "must be above 0 cm2");
      return named(name, "is too large for its field");
    case KW_AM: return named(name, "must be 0 to 4, Ramp, All or Linear");
    case KW_WE:
    case KW_WRK: return named(name, "must be Solid, HMDE or DME");
    case KW_AP: return named(name, "must be Exact or Fast");
    case KW_IR: return named(name, "must be None, ResistanceEntered or DoubleLayer");
    case KW_IP: return potential_rule(name, pass, v, true);
    case KW_V1:
    case KW_E1:
      if (pass && ca) return named(name, "cannot be None in CA: the step needs its potential");
      return potential_rule(name, pass, v, false);
    case KW_V2:
    case KW_E2: {
      std::string r = potential_rule(name, pass, v, false);
      // With V2 itself in range, say 0.5 V, the sentence points to V1 instead.
      if (r.empty()) r = named(name, "needs a first vertex V1 that a 16-bit millivolt field can hold");
      return r;
    }
    case KW_CP:
    case KW_FP: return potential_rule(name, pass, v, false);
    case KW_VD:
    case KW_T1:
      if (pass && ca) return named(name, "cannot be None in CA: the first step needs its time");
      return named(name, "is too large for its field");
    case KW_T2:
      if (ca) return named(name, "needs a second step potential 1 mV beyond V1 that fits 16 bits");
      return named(name, "is too large for its field");
    case KW_NC:
    case KW_SC: return named(name, "must be a whole number of cycles within 0 .. 32767");
    case KW_NI: return named(name, "must be a whole number within 0 .. 32767");
    case KW_NP: return named(name, "follows from the programme and cannot be set");
    default: return named(name, "does not fit its field");
  }
}

std::string mechanism_refusal(int kind, int item, int items, double v) {
  static const char* const names[] = {"E", "Ke", "alpha", "n", "Kf", "Kb", "D", "conc"};
  static const char* const owners[] = {"couple",   "couple",   "couple",  "couple",
                                       "reaction", "reaction", "species", "species"};
  // The kind indexes both tables, so their order must follow the PK_ values; the test also leaves
  // conc as the one kind for the default below.
  if (kind < PK_E || kind > PK_C) return "";
  const char* name = names[kind];
  if (item < 0 || item >= items) {
    // item counts from 0 but is shown from 1: item 2 with 2 couples reads "there is no couple 3
    // (the mechanism has 2)".
    return std::string("there is no ") + owners[kind] + " " + std::to_string(item + 1) + " (the mechanism has " +
           std::to_string(items) + ")";
  }
  if (std::isnan(v)) return named(name, "must be a number");
  switch (kind) {
    case PK_E: return named(name, "must lie within -30 .. 30 V");
    case PK_KE: return named(name, "must be above 0 cm/s");
    case PK_A: return named(name, "must lie between 0 and 1");
    case PK_N: return named(name, "must be a whole number of electrons from 1 to 32767");
    case PK_KF:
    case PK_KB: return named(name, "must be 0 or above");
    case PK_D: return named(name, "must be above 0 cm2/s (and within single precision)");
    default: return named(name, "must be 0 mM or above");
  }
}

std::string command_error(const std::string& what, const std::string& reason) {
  return "Command Error: " + what + (reason.empty() ? "" : ": " + reason);
}

}  // namespace zan
