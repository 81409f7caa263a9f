// What one Analysis entry does to the model, and which combinations of the grid are
// simulated at all.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "analysis/analysis.h"
#include "base/constants.h"
#include "model/keywords.h"

namespace zan {

namespace {

constexpr double kLn10 = 2.30258509299;

int16_t truncate16(double v) {
  double t = std::trunc(v);
  if (!(t >= -32768 && t <= 32767)) t = t > 0 ? 32767 : -32768;
  return static_cast<int16_t>(t);
}

// The numerator of the dimensionless heterogeneous rate: Ke scaled by the diffusion
// coefficients of both forms, weighted by the transfer coefficient.
double rate_numerator(const Mechanism& mech, const RedoxCouple& rc, double v) {
  const double a = rc.alpha;
  const double dox = mech.D[rc.Ox - 1], dred = mech.D[rc.Red - 1];
  return std::exp(0.5 * ((1 - a) * std::log(dox) + a * std::log(dred)) + v * kLn10);
}

// "Ke of couple 1 = 0 (must be above 0)"; item 0: a setting of the experiment.
std::string fault(const char* what, const char* kind, int item, double value, const char* rule) {
  char buf[160];
  if (item > 0) {
    std::snprintf(buf, sizeof buf, "%s of %s %d = %G (must be %s)", what, kind, item, value, rule);
  } else {
    std::snprintf(buf, sizeof buf, "%s = %G (must be %s)", what, value, rule);
  }
  return buf;
}
std::string setting_fault(const char* what, double value, const char* rule) {
  return fault(what, "", 0, value, rule);
}

bool above0(double v) { return v > 0 && std::isfinite(v); }
bool at_least0(double v) { return v >= 0 && std::isfinite(v); }
// A value a 16-bit field holds once truncated toward zero.
bool fits16(double v, double lo) { return std::trunc(v) >= lo && std::trunc(v) <= 32767; }

// The fault of entry a after every entry of the combination was applied: the value
// itself where the field would clamp or truncate it, else the field it set, against
// the ranges the parameter screen and the fit commands accept.
std::string entry_fault(const Model& m, const AnalysisEntry& a) {
  const ExperimentParameters& p = m.par;
  const double v = a.current;
  const int item = a.item + 1;
  switch (a.keyword) {
    case AK_SI: return fits16(v, -32768) ? "" : setting_fault("SI", v, "-32768 to 32767 mV");
    case AK_NI: return fits16(v, 1) ? "" : setting_fault("NI", v, "1 to 32767");
    case AK_PH: return fits16(v, -32768) ? "" : setting_fault("PH", v, "-32768 to 32767 mV");
    case AK_SR: return above0(p.SR) ? "" : setting_fault("SR", p.SR, "above 0 V/s");
    case AK_FR:  // the step time of a square wave is 1 / FR
      return p.technique != Technique::SWV || above0(p.FR) ? "" : setting_fault("FR", p.FR, "above 0 Hz");
    case AK_ST: return above0(v) ? "" : setting_fault("ST", v, "above 0 s");
    case AK_TE: return above0(p.TE) ? "" : setting_fault("TE", p.TE, "above 0 K");
    case AK_E: return v >= -30000 && v <= 30000 ? "" : fault("E", "couple", item, v, "-30000 to 30000 mV");
    case AK_KE:
    case AK_KTE:
    case AK_KLE: {
      const double ke = m.mech.redox[a.item].Ke;
      return above0(ke) ? "" : fault("Ke", "couple", item, ke, "above 0");
    }
    case AK_ALPHA: return v > 0 && v < 1 ? "" : fault("alpha", "couple", item, v, "between 0 and 1");
    case AK_KF:
    case AK_KB:
    case AK_KTC:
    case AK_KLC: {
      const ChemicalReaction& r = m.mech.chem[a.item];
      if (!at_least0(r.Kf)) return fault("Kf", "reaction", item, r.Kf, "0 or above");
      return at_least0(r.Kb) ? "" : fault("Kb", "reaction", item, r.Kb, "0 or above");
    }
    case AK_C: return at_least0(v) ? "" : fault("C", "species", item, v, "0 or above");
    case AK_D: {
      const float d = m.mech.D[a.item];
      return d > 0 && d <= FLT_MAX ? "" : fault("D", "species", item, v, "above 0");
    }
    default: return "";
  }
}

}  // namespace

void apply_analysis_entry(Model& m, int k) {
  const AnalysisEntry& a = m.analysis[k];
  ExperimentParameters& p = m.par;
  const double v = a.current;
  switch (a.keyword) {
    case AK_SI: p.SI = truncate16(v); break;
    case AK_NI: p.NI = truncate16(v); break;
    case AK_PH: p.PH = truncate16(v); break;
    case AK_SR: p.SR = v; break;
    case AK_FR: p.FR = v; break;
    case AK_ST:
      p.ST = v;
      p.SR = p.SI / (p.ST * 1000);
      p.FR = 1 / p.ST;
      break;
    case AK_TE: p.TE = static_cast<float>(v); break;
    case AK_E: m.mech.redox[a.item].E = truncate16(v); break;
    case AK_KE: m.mech.redox[a.item].Ke = v; break;
    case AK_ALPHA: m.mech.redox[a.item].alpha = v; break;
    case AK_KF: m.mech.chem[a.item].Kf = v; break;
    case AK_KB: m.mech.chem[a.item].Kb = v; break;
    case AK_KTE: {
      RedoxCouple& rc = m.mech.redox[a.item];
      rc.Ke = rate_numerator(m.mech, rc, v) / std::sqrt(p.ST);
      break;
    }
    case AK_KLE: {
      RedoxCouple& rc = m.mech.redox[a.item];
      rc.Ke = rate_numerator(m.mech, rc, v) * std::sqrt(rc.n * p.SI * FARADAY_OVER_R_PER_MV / (p.TE * p.ST));
      break;
    }
    case AK_KTC:
    case AK_KLC: {
      ChemicalReaction& r = m.mech.chem[a.item];
      const double tenv = std::exp(v * kLn10);
      const double f = a.keyword == AK_KTC ? tenv / ((r.Kf + r.Kb) * p.ST)
                                           : tenv * p.SI * m.mech.redox[a.item].n * FARADAY_OVER_R_PER_MV /
                                                 (p.TE * p.ST * (r.Kf + r.Kb));
      r.Kf *= f;
      r.Kb *= f;
      break;
    }
    case AK_C: m.conc[a.item] = v; break;
    case AK_D: m.mech.D[a.item] = static_cast<float>(v); break;
    default: break;
  }
  if (p.technique == Technique::CV || p.technique == Technique::SDC) {
    p.ST = p.SI / (p.SR * 1000);
  } else if (p.technique == Technique::SWV) {
    p.ST = 1 / p.FR;
  }
}

std::string combination_fault(const Model& m, int count) {
  for (int k = 0; k < count; ++k) {
    std::string f = entry_fault(m, m.analysis[k]);
    if (!f.empty()) return f;
  }
  if (m.par.NP > MAX_POINTS) return "too many points (" + std::to_string(m.par.NP) + ")";
  if (m.par.NP < 1) return "no points";  // a CA step time of 0 or less
  return "";
}

bool analysis_item_valid(const Model& m, const AnalysisEntry& a) {
  if (a.keyword < 0 || a.keyword >= MAX_ANALYSIS) return false;
  if (a.keyword <= AK_LAST_SETTING) return true;
  if (a.item < 0) return false;
  switch (a.keyword) {
    case AK_KF:
    case AK_KB:
    case AK_KTC:
    case AK_KLC: return a.item < m.mech.nchem && (a.keyword != AK_KLC || a.item < m.mech.nredox);
    case AK_C:
    case AK_D: return a.item < m.mech.nspecies;
    default: {
      if (a.item >= m.mech.nredox) return false;
      const RedoxCouple& rc = m.mech.redox[a.item];
      return rc.Ox >= 1 && rc.Ox <= m.mech.nspecies && rc.Red >= 1 && rc.Red <= m.mech.nspecies;
    }
  }
}

}  // namespace zan
