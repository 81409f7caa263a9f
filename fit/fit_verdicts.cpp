/*
 * Turns a finished fit into sentences that say why its answer is doubtful. The check functions
 * append to one shared vector, so the order of the calls in fit_verdicts is the order of the
 * printed lines. Nothing is simulated here: the checks read the FitResult, its uncertainty part,
 * and the ranges and potentials still held in the models. An empty vector is the good outcome, and
 * write_verdicts gives it a line of its own.
 */
#include "fit/fit_verdicts.h"

#include <algorithm>
#include <cmath>

#include "model/fit_set.h"
#include "model/measured_points.h"

namespace zan {

namespace {

// The format must take exactly one double; text beyond 95 characters is cut.
std::string printed(const char* format, double v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// "E  [ 1]", "\xE0  [ 2]": a parameter as the result block names it.
std::string head_of(ParamCode code) {
  // Indexed by the kind of the code, so the order must follow the PK_ constants. Indices count
  // from 0 and are shown from 1: index 1 of the second kind prints as "Ke [ 2]".
  static const char* const names[] = {"E ", "Ke", "\xE0 ", "n ", "Kf", "Kb", "D ", "C "};
  char head[16];
  std::snprintf(head, sizeof head, "%s [%2d]", names[code.kind()], code.index() + 1);
  return head;
}

// The measured potentials (mV) over a curve's fit ranges, as read or, for a curve
// without them, as the programme gives them (epot of the last simulation).
bool range_window(const Model& c, int& lo_mv, int& hi_mv) {
  // False means no point was found, and then lo_mv and hi_mv are left as the caller had them.
  bool any = false;
  const int16_t* e = c.curves.eexp_known ? c.curves.eexp : c.curves.epot;
  const int first = first_measured_point(c.par);
  for (int k = 0; k < c.ranges.nranges && k < MAX_RANGES; ++k) {
    // The range is half-open and is clipped to points that were measured. With first = 5, nexp =
    // 200 and a range 0 .. 300, points 5 to 199 are read; a range clipped to nothing adds no
    // point.
    const int lo = std::max<int>({0, first, c.ranges.lo[k]});
    const int hi = std::min<int>({c.ranges.hi[k], c.curves.nexp, MAX_POINTS});
    for (int j = lo; j < hi; ++j) {
      if (!any) lo_mv = hi_mv = e[j];
      lo_mv = std::min<int>(lo_mv, e[j]);
      hi_mv = std::max<int>(hi_mv, e[j]);
      any = true;
    }
  }
  return any;
}

// The curves of the fit: m alone, or every curve of the set.
std::vector<const Model*> curves_of(const Model& m, const FitSet* set) {
  // The pointers are borrowed from m or the set, which must outlive the list.
  std::vector<const Model*> out;
  if (set) {
    for (const SetCurve& c : set->curves) out.push_back(c.model.get());
  } else {
    out.push_back(&m);
  }
  return out;
}

void check_ending(const FitResult& r, std::vector<std::string>& out) {
  // The ending is recognised by its wording, so these phrases must match the text that the fit
  // puts in r.ending. Any other ending adds no verdict.
  if (r.ending.find("Esc key pressed") != std::string::npos) {
    out.push_back(
        "The fit was stopped with Esc before it converged: its values and intervals are not those of a minimum.");
  } else if (r.ending.find("Maximum number of cycles") != std::string::npos) {
    out.push_back(
        "The fit reached its cycle limit before it converged: its values and intervals are not those of a "
        "minimum.");
  }
}

void check_potentials(const std::vector<const Model*>& curves, const FitResult& r, std::vector<std::string>& out) {
  int lo = 0, hi = 0;
  bool any = false;
  for (const Model* c : curves) {
    // A step at one potential spans no window.
    if (c->par.technique == Technique::CA) continue;
    int l = 0, h = 0;
    if (!range_window(*c, l, h)) continue;
    // The windows merge into one: curves over -200 .. 100 and 50 .. 400 mV give -200 .. 400. A
    // potential reached by one curve is enough for an E shared by the set.
    lo = any ? std::min(lo, l) : l;
    hi = any ? std::max(hi, h) : h;
    any = true;
  }
  // Without a window, as when every curve is a CA step, there is nothing to compare E with.
  if (!any) return;
  for (const FittedValue& v : r.values) {
    if (v.code.kind() != PK_E || (v.value >= lo && v.value <= hi)) continue;
    // Adding 0.0 turns a negative zero into plain zero, so that it does not print as "-0.000".
    out.push_back(head_of(v.code) + " = " + printed("%.3f", v.value / 1000.0 + 0.0) +
                  " V is outside the potentials of the fit ranges (" + printed("%.3f", lo / 1000.0) + " .. " +
                  printed("%.3f", hi / 1000.0) + " V): the curve holds nothing that places it.");
  }
}

// The line is the least-squares one of the best simulation, whether or not the plot
// applies it (sf).
void check_curve(const CurveResult& c, double slope, double intcp, double runs, size_t curves,
                 std::vector<std::string>& out) {
  const std::string who = curves > 1 ? "[" + c.name + "] " : "";
  // Written as a negation so that a NaN slope is reported too. The branches below can then rely on
  // a positive slope when they divide by it.
  if (!(slope > 0)) {
    out.push_back(who + "slope = " + printed("%G", slope) +
                  " (measured per simulated A): the simulated current runs against the measured one.");
  } else if (slope > kScaleFactor) {
    out.push_back(who + "slope = " + printed("%G", slope) + " (measured per simulated A), intcp = " +
                  printed("%G", intcp) + " A: the simulated current is " + printed("%.2G", slope) +
                  " times too small at the measurement's scale; concentration, area or n are off.");
  } else if (slope < 1 / kScaleFactor) {
    // The factor is inverted to read as a plain multiple: slope 0.04 is reported as 25 times too
    // large. A slope of exactly 10 or 0.1 draws no verdict.
    out.push_back(who + "slope = " + printed("%G", slope) + " (measured per simulated A), intcp = " +
                  printed("%G", intcp) + " A: the simulated current is " + printed("%.2G", 1 / slope) +
                  " times too large at the measurement's scale; concentration, area or n are off.");
  }
  // The negation also catches a NaN error, which a plain "greater than" would let through.
  if (!(c.error <= kDescribedError)) {
    out.push_back(who + "1 - r = " + printed("%.3G", c.error) + " is above " + printed("%G", kDescribedError) +
                  ": the mechanism does not describe the curve.");
  }
  if (runs < kStructuredRuns) {
    out.push_back(who + "The residuals run in long stretches of one sign (runs test z = " + printed("%.1f", runs) +
                  "): they follow a shape the mechanism misses, not noise.");
  }
}

// The edges of what the fit commands take (E within +-30 V, alpha strictly between 0
// and 1, the others above 0): a fitted value there was pushed against a wall.
void check_edges(const FitResult& r, std::vector<std::string>& out) {
  for (const FittedValue& v : r.values) {
    const int kind = v.code.kind();
    std::string range;
    // E is in mV, so the edge starts 0.5 V inside the 30 V limit: 29600 is reported, 29400 is not.
    if (kind == PK_E && std::fabs(v.value) >= 29500) {
      range = printed("%.3f V", v.value / 1000.0) + ", the fit takes -30 .. 30 V";
    } else if (kind == PK_A && (v.value <= 0.02 || v.value >= 0.98)) {
      range = printed("%.3f", v.value) + ", the fit takes 0 < \xE0 < 1";
    } else if ((kind == PK_KE || kind == PK_KF || kind == PK_KB || kind == PK_D || kind == PK_C) &&
               v.value <= 1e-12) {
      range = printed("%.2e", v.value) + ", the fit takes values above 0";
    }
    // An empty text means that no edge was met; a kind without a branch above is passed over as
    // well.
    if (range.empty()) continue;
    out.push_back(head_of(v.code) + " = " + range + ": the fit pushed it to the edge, where no minimum lies.");
  }
}

}  // namespace

std::vector<std::string> fit_verdicts(const Model& m, const FitSet* set, const FitResult& r) {
  std::vector<std::string> out;
  const std::vector<const Model*> curves = curves_of(m, set);
  check_ending(r, out);
  check_potentials(curves, r, out);
  for (size_t k = 0; k < r.curves.size(); ++k) {
    const FitUncertainty& u = r.uncertainty;
    // Slope and intercept are taken from the uncertainty only when both exist for curve k, so that
    // they belong to the same line. Otherwise, as when no uncertainty was computed, both come from
    // the curve's own result.
    const bool line = k < u.slopes.size() && k < u.intercepts.size();
    // A missing score becomes 0, which is above kStructuredRuns and so adds no verdict.
    const double runs = k < u.runs.size() ? u.runs[k] : 0;
    check_curve(r.curves[k], line ? u.slopes[k] : r.curves[k].slope, line ? u.intercepts[k] : r.curves[k].intcp,
                runs, r.curves.size(), out);
  }
  check_edges(r, out);
  return out;
}

void write_verdicts(const std::vector<std::string>& verdicts, std::FILE* log) {
  if (!log) return;
  if (verdicts.empty()) std::fputs("Verdict: no fault found.\r\n", log);
  // The sentence is passed as an argument, not as the format, so a percent sign in a curve's name
  // is printed as it is.
  for (const std::string& v : verdicts) std::fprintf(log, "Verdict: %s\r\n", v.c_str());
  std::fputs("\r\n", log);
}

}  // namespace zan
