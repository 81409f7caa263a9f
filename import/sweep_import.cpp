// A sweep (CV, or SWV by its pulse columns) to its experiment: the legs of the chosen
// cycle, the programme's potentials from the header or the data (rounded inward), the
// step, the scan rate or frequency, and the current at every staircase point.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/limits.h"
#include "import/import_error.h"
#include "import/import_parts.h"
#include "import/resample.h"
#include "model/model.h"
#include "model/programme_legs.h"

namespace zan::import_parts {

namespace {

/// Where the programme's potentials come from.
struct Programme {
  int segments = 1;
  double raw[4] = {};     // IP, vertex 1, vertex 2 (or FP), FP in mV before alignment
  std::string source[4];  // how each was found
};

// The value of one programme potential: the header's (the nearest stated potential
// within tol of the data) when the measured branch covers it, else the data's, rounded
// inward. inward: +1 when the value may only lie above the data (rounded up), -1 below.
double pick_potential(double data_mv, int inward, const std::vector<double>& header_mv, double tol,
                      std::string& source) {
  const double eps = 1e-6;
  const double rounded = inward > 0 ? std::ceil(data_mv - eps) : std::floor(data_mv + eps);
  double best = NAN;
  for (double h : header_mv)
    if (std::fabs(h - data_mv) <= tol && (!stated(best) || std::fabs(h - data_mv) < std::fabs(best - data_mv)))
      best = h;
  if (stated(best)) {
    if ((best - data_mv) * inward >= -eps) {
      source = "header";
      return best;
    }
    source = format("data (header %.3f V outside scan)", best / 1000);
    return rounded;
  }
  source = "data";
  return rounded;
}

struct SweepPlan {
  std::vector<int> potential;  // staircase potential of each point of one cycle, mV
  std::vector<int> branch;     // branch of the path each point lies on
};

// The staircase of one cycle of an aligned programme: IP, then every SI step of each leg.
SweepPlan staircase(const ExperimentParameters& p) {
  SweepPlan plan;
  const ProgrammeLegs legs = programme_legs(p);
  plan.potential.push_back(p.IP);
  plan.branch.push_back(0);
  for (int b = 0; b < legs.count; ++b) {
    const int from = legs.vertex[b], to = legs.vertex[b + 1];
    const int count = std::abs(from - to) / p.SI;
    const int step = to < from ? -p.SI : p.SI;
    for (int j = 1; j <= count; ++j) {
      plan.potential.push_back(from + j * step);
      plan.branch.push_back(b);
    }
  }
  return plan;
}

// Resamples y(E) along the path at the plan's points, branch by branch.
std::vector<double> resample_plan(const SweepPlan& plan, const std::vector<double>& E,
                                  const std::vector<double>& y, const std::vector<size_t>& bounds,
                                  const std::string& name, int cycle) {
  std::vector<double> out(plan.potential.size(), NAN);
  size_t k = 0;
  for (size_t b = 0; b + 1 < bounds.size(); ++b) {
    std::vector<double> targets;
    std::vector<size_t> where;
    for (; k < plan.potential.size() && plan.branch[k] == static_cast<int>(b); ++k) {
      targets.push_back(plan.potential[k] / 1000.0);
      where.push_back(k);
    }
    const size_t first = bounds[b], last = bounds[b + 1];
    std::vector<double> got;
    const size_t ok = resample_branch(E.data() + first, y.data() + first, last - first + 1, targets, got);
    if (ok < targets.size())
      import_error(
          "Potential %.3f V of the programme lies outside the measured branch %d of cycle %d "
          "in data file [%s]; nothing is extrapolated.",
          targets[ok], static_cast<int>(b) + 1, cycle, name.c_str());
    for (size_t j = 0; j < got.size(); ++j) out[where[j]] = got[j];
  }
  return out;
}

// Scan rate from the data: the mean of each leg's least-squares |dE/dt|, weighted by
// its rows. NaN without times.
double scan_rate_from_data(const std::vector<double>& E, const std::vector<double>& t,
                           const std::vector<size_t>& bounds) {
  if (t.size() != E.size()) return NAN;
  double sum = 0, weight = 0;
  for (size_t b = 0; b + 1 < bounds.size(); ++b) {
    const size_t a = bounds[b], z = bounds[b + 1];
    const double n = static_cast<double>(z - a + 1);
    if (n < 2) continue;
    double mt = 0, me = 0;
    for (size_t i = a; i <= z; ++i) {
      mt += t[i];
      me += E[i];
    }
    mt /= n;
    me /= n;
    double stt = 0, ste = 0;
    for (size_t i = a; i <= z; ++i) {
      stt += (t[i] - mt) * (t[i] - mt);
      ste += (t[i] - mt) * (E[i] - me);
    }
    if (stt <= 0) continue;
    sum += std::fabs(ste / stt) * n;
    weight += n;
  }
  return weight > 0 ? sum / weight : NAN;
}

// The cycle to import and its path: the rows of cycle k, led by the last row of the
// cycle before when the scan went on from it without a break (it is where the cycle
// started), cut at its turning points.
struct CyclePath {
  int k = 1;                      // the cycle, 1-based
  int cycles = 1;                 // in the file, complete or not
  int complete_count = 1;         // of them complete
  std::string skipped;            // complete cycles after k left out for a gap in time: "2, 3"
  std::string incomplete_before;  // incomplete cycles before k: "1"
  bool complete = true;           // cycle k is
  std::string cycles_text;        // "2 cycles", "10 cycles and a last table of 1 row, not a cycle"
  RowRange rows;                  // rows of the path in the measured curve
  std::vector<RowRange> all;      // every cycle's rows
  std::vector<double> E, t;       // V, s (t empty without times)
  std::vector<size_t> bounds;     // path index of each leg's start, then of the end
  int legs() const { return static_cast<int>(bounds.size()) - 1; }
  int dir(int b) const { return E[bounds[b + 1]] > E[bounds[b]] ? 1 : -1; }
  std::vector<double> of(const std::vector<double>& v) const { return rows.of(v); }
};

// How many cycles the file holds, the incomplete ones named: an incomplete cycle is not
// counted as one.
std::string cycles_text(const MeasuredCurve& c, const std::vector<RowRange>& all,
                        const std::vector<bool>& complete) {
  int n = 0;
  for (bool b : complete) n += b;
  std::string s = format("%d cycle%s", n, n == 1 ? "" : "s");
  const char* part = c.format == DataFormat::Gamry ? "table" : "scan";
  std::vector<bool> others(complete.size(), false);
  bool any_other = false;
  for (size_t j = 0; j < complete.size(); ++j) {
    if (complete[j]) continue;
    if (j + 1 == complete.size()) {
      const size_t r = all[j].size();
      s += format(" and a last %s of %zu row%s, not a cycle", part, r, r == 1 ? "" : "s");
    } else {
      others[j] = any_other = true;
    }
  }
  if (any_other) s += "; incomplete: cycle " + number_list(others);
  return s;
}

// The refusal of a gap in time inside cycle k.
[[noreturn]] void refuse_gap(const MeasuredCurve& c, size_t row, double period, int k, const std::string& which,
                             const std::string& name) {
  import_error(
      "No rows for %.4g s between rows %zu and %zu of data file [%s] (%.3f and %.3f V, cycle %d; the rows "
      "are %.4g s apart elsewhere): nothing is interpolated across a gap in time. %s",
      c.t[row] - c.t[row - 1], row, row + 1, name.c_str(), c.E[row - 1], c.E[row], k, period, which.c_str());
}

CyclePath cycle_path(const MeasuredCurve& c, const ImportOptions& o, double hyst, const std::string& name) {
  CyclePath path;
  path.all = c.cycle_marked ? marked_cycles(c) : split_sweep_cycles(c.E, hyst);
  const std::vector<bool> complete = complete_cycles(c.E, path.all, hyst);
  path.cycles = static_cast<int>(path.all.size());
  path.cycles_text = cycles_text(c, path.all, complete);
  path.complete_count = 0;
  for (bool b : complete) path.complete_count += b;
  // A cycle can be imported when it is complete and holds no gap in time; the first
  // cycle also when it is incomplete, as a programme of its own (no cycle ran before
  // it with another programme).
  const double period = sample_period(c.t);
  std::vector<bool> importable(path.all.size());
  for (size_t j = 0; j < path.all.size(); ++j)
    importable[j] = (complete[j] || j == 0) && gap_in(c.t, path.all[j], period) == 0;
  const std::string can = number_list(importable);
  const std::string which = can.empty() ? "Cut the rows on either side of the gap into files of their own."
                                        : "Cycles that can be imported: " + can + " (--cycle N).";
  int k = o.cycle;
  if (k == 0) {
    for (int j = path.cycles; j >= 1 && k == 0; --j)
      if (importable[j - 1] && complete[j - 1]) k = j;
    if (k == 0) k = 1;  // no complete cycle: the first, as a programme of its own
    std::vector<bool> gapped(path.all.size(), false);
    for (size_t j = static_cast<size_t>(k); j < path.all.size(); ++j) gapped[j] = complete[j] && !importable[j];
    path.skipped = number_list(gapped);
  } else if (k < 1 || k > path.cycles) {
    import_error("Cycle %d does not exist in data file [%s]: it holds %s. %s", k, name.c_str(),
                 path.cycles_text.c_str(), which.c_str());
  }
  // NC and SC are 16-bit: the cycles before the stored one are run, so a later cycle
  // cannot be stored.
  if (k > INT16_MAX)
    import_error("Cycle %d of data file [%s] is past the %d cycles a simulation runs.", k, name.c_str(),
                 INT16_MAX);
  if (const size_t g = gap_in(c.t, path.all[k - 1], period)) refuse_gap(c, g, period, k, which, name);
  if (!importable[k - 1])
    import_error("Cycle %d of data file [%s] is incomplete (%zu row%s), and nothing is made up to complete it. %s",
                 k, name.c_str(), path.all[k - 1].size(), path.all[k - 1].size() == 1 ? "" : "s", which.c_str());
  path.k = k;
  path.complete = complete[k - 1];
  std::vector<bool> before(static_cast<size_t>(k - 1));
  for (size_t j = 0; j + 1 < static_cast<size_t>(k); ++j) before[j] = !complete[j];
  path.incomplete_before = number_list(before);
  path.rows = path.all[k - 1];
  // The row before the cycle is its start when the scan went on from it: one step
  // away in potential and no gap in time.
  if (k > 1 && path.rows.begin > 0) {
    const size_t b = path.rows.begin;
    const bool near = std::fabs(c.E[b] - c.E[b - 1]) <= hyst;
    const bool soon = c.t.empty() || !stated(period) || c.t[b] - c.t[b - 1] <= kGapPeriods * period;
    if (near && soon) --path.rows.begin;
  }
  path.E = path.of(c.E);
  if (!c.t.empty()) path.t = path.of(c.t);
  const size_t n = path.E.size();
  path.bounds = {0};
  for (size_t v : turning_points(path.E.data(), n, hyst)) path.bounds.push_back(v);
  path.bounds.push_back(n - 1);
  if (path.legs() > 3)
    import_error(
        "Unknown technique in data file [%s]: the potential turns %d times in cycle %d (a CV turns "
        "at most twice). Cycles the file does not mark are found where the scan passes its start again; a "
        "cycle column (Cycle, Scan, cycle number) marks them.",
        name.c_str(), path.legs() - 1, k);
  for (int b = 0; b < path.legs(); ++b)
    if (std::fabs(path.E[path.bounds[b + 1]] - path.E[path.bounds[b]]) < 0.001)
      import_error("The potential does not move on branch %d of cycle %d in data file [%s].", b + 1, k,
                   name.c_str());
  return path;
}

// The scan rate (CV) or the frequency and pulse height (SWV), each from the header,
// else from the data, else kept; returns their report lines.
std::vector<std::string> set_times(const MeasuredCurve& c, const HeaderValues& h, const CyclePath& path,
                                   bool square_wave, ExperimentParameters& p) {
  std::vector<std::string> lines;
  std::string src;
  if (!square_wave) {
    const double sr_data = within(scan_rate_from_data(path.E, path.t, path.bounds), kScanRate);
    // The header's scan rate unless the data's own times contradict it by more than
    // 5 %: then the data's, and both are said.
    if (stated(h.SR) && stated(sr_data) && std::fabs(sr_data - h.SR) > 0.05 * h.SR) {
      p.SR = sr_data;
      src = format("data (potential against time; the header's %.6g V/s is %.0f %% off)", h.SR,
                   100 * std::fabs(h.SR - sr_data) / sr_data);
    } else if (stated(h.SR)) {
      p.SR = h.SR;
      src = "header";
    } else if (stated(sr_data)) {
      p.SR = sr_data;
      src = "data (potential against time)";
    } else {
      src = "kept (no scan rate and no times in the file)";
    }
    p.ST = p.SI / (p.SR * 1000);
    lines.push_back(format("SR  %-12.6g V/s  %s", p.SR, src.c_str()));
    lines.push_back(format("ST  %-12.6g s    SI/SR", p.ST));
    return lines;
  }
  double fr_data = NAN;
  if (!path.t.empty()) fr_data = within(1 / median_step(path.t.data(), path.t.size()), kFrequency);
  if (stated(h.FR)) {
    p.FR = h.FR;
    src = "header";
  } else if (stated(fr_data)) {
    p.FR = fr_data;
    src = "data (time per step)";
  } else {
    src = "kept (no frequency and no times in the file)";
  }
  p.ST = 1 / p.FR;
  lines.push_back(format("FR  %-12.6g Hz   %s", p.FR, src.c_str()));
  std::vector<double> half;
  for (size_t i = path.rows.begin; i < path.rows.end; ++i)
    if (stated(c.Efwd[i]) && stated(c.Erev[i])) half.push_back(std::fabs(c.Efwd[i] - c.Erev[i]) / 2);
  const double ph_data = within(median(half), kPulse);
  if (stated(h.PH)) {
    p.PH = static_cast<int16_t>(std::floor(h.PH * 1000 + 0.5));
    src = "header";
  } else if (stated(ph_data)) {
    p.PH = static_cast<int16_t>(std::floor(ph_data * 1000 + 0.5));
    src = "data (forward and reverse pulses)";
  } else {
    src = "kept (no pulse height in the file)";
  }
  lines.push_back(format("PH  %-12d mV   %s", p.PH, src.c_str()));
  return lines;
}

// The current at every point of the aligned programme, laid out as the engine stores
// the cycle: for a stored cycle k >= 2 point 0 comes from the first cycle's start and
// the cycle follows from point 1 (its point past NP is not kept).
void resample_points(const MeasuredCurve& c, const CyclePath& path, const ExperimentParameters& p,
                     bool square_wave, double sign, double hyst, const std::string& name, ImportedCurve& out) {
  const SweepPlan plan = staircase(p);
  std::vector<double> points;
  std::vector<int16_t> pots;
  if (!square_wave) {
    const std::vector<double> cur = resample_plan(plan, path.E, path.of(c.I), path.bounds, name, path.k);
    for (size_t j = 0; j < cur.size(); ++j) {
      points.push_back(sign * cur[j]);
      pots.push_back(static_cast<int16_t>(plan.potential[j]));
    }
  } else {
    const std::vector<double> fwd = resample_plan(plan, path.E, path.of(c.Ifwd), path.bounds, name, path.k);
    const std::vector<double> rev = resample_plan(plan, path.E, path.of(c.Irev), path.bounds, name, path.k);
    // Point 0 is the hold at IP before the first pulse: the mean of the first pair.
    // Then per step the forward pulse (beyond the step in the scan direction) and the
    // reverse one.
    points.push_back(sign * (fwd[0] + rev[0]) / 2);
    pots.push_back(static_cast<int16_t>(plan.potential[0]));
    for (size_t j = 0; j < fwd.size(); ++j) {
      const int dir = path.dir(plan.branch[j]);
      points.push_back(sign * fwd[j]);
      pots.push_back(static_cast<int16_t>(plan.potential[j] + dir * p.PH));
      points.push_back(sign * rev[j]);
      pots.push_back(static_cast<int16_t>(plan.potential[j] - dir * p.PH));
    }
  }
  if (path.k >= 2) {
    // The first cycle's start: IP on that cycle's first leg when it covers IP, else the
    // stored cycle's own start (the same potential).
    double first = points[0];
    const RowRange c1 = path.all[0];
    const std::vector<double> E1 = c1.of(c.E);
    const std::vector<double> y1 = c1.of(c.I);
    const std::vector<size_t> turns = turning_points(E1.data(), E1.size(), hyst);
    const size_t leg = turns.empty() ? E1.size() : turns[0] + 1;
    std::vector<double> got;
    if (!square_wave && leg > 0 && resample_branch(E1.data(), y1.data(), leg, {p.IP / 1000.0}, got) == 1)
      first = sign * got[0];
    points.insert(points.begin(), first);
    pots.insert(pots.begin(), p.IP);
  }
  const size_t keep = std::min(points.size(), static_cast<size_t>(p.NP));
  out.iexp.assign(points.begin(), points.begin() + static_cast<long>(keep));
  out.epot.assign(pots.begin(), pots.begin() + static_cast<long>(keep));
}

// What the inference of a sweep found and chose, for its report.
struct SweepChoices {
  Programme prog;
  int si0 = 1;  // the instrument's step in whole mV, before any raise
  bool step_from_header = false;
  double step_data_mv = 0;  // the median step of the rows
  std::string am_text;      // the acquisition chosen and why ("" for SWV)
  std::vector<std::string> time_lines;
  bool had_hold = false;  // the settings held at the vertices; the rows do not
};

// The import's report of a sweep: each setting with where it came from.
std::vector<std::string> sweep_report(const MeasuredCurve& c, const ImportOptions& o,
                                      const ExperimentParameters& base, const CyclePath& path,
                                      const SweepChoices& s, const ExperimentParameters& p, bool square_wave) {
  const Programme& prog = s.prog;
  const int k = path.k;
  const int segments = path.legs();
  const int si = p.SI;
  const int si0 = s.si0;
  const bool step_from_header = s.step_from_header;
  const double step_data_mv = s.step_data_mv;
  std::vector<std::string> rep;
  rep.push_back(
      format("Technique %s%s", square_wave ? "SWV" : "CV",
             c.technique_text.empty() ? "  (from the data)" : ("  (the file: " + c.technique_text + ")").c_str()));
  // "of N" only where the complete cycles are the file's cycles 1 to N.
  const std::string of = path.complete_count == path.cycles ? format(" of %d", path.cycles) : "";
  std::string why = o.cycle != 0 ? " (as asked)" : " (the last complete cycle)";
  if (o.cycle == 0 && !path.skipped.empty()) {
    const bool one = path.skipped.find_first_of(", ") == std::string::npos;
    why = format(" (the last complete cycle without a gap in time; cycle%s %s %s one)", one ? "" : "s",
                 path.skipped.c_str(), one ? "has" : "have");
  }
  if (path.complete)
    rep.push_back(format("Cycle %d%s%s; NC %d, SC %d", k, of.c_str(), why.c_str(), k, k));
  else
    rep.push_back(
        format("Cycle %d, incomplete: imported as a programme of its own, its %d leg%s as measured; "
               "NC %d, SC %d",
               k, segments, segments == 1 ? "" : "s", k, k));
  // The simulation runs every cycle before the stored one with the stored one's
  // programme: where the file's were incomplete, that is not what was measured.
  if (!path.incomplete_before.empty()) {
    const bool one = path.incomplete_before.find_first_of(", ") == std::string::npos;
    rep.push_back(format("Cycle%s %s of the file %s incomplete; NC %d simulates %s as whole cycle%s",
                         one ? "" : "s", path.incomplete_before.c_str(), one ? "is" : "are", k,
                         one ? "it" : "them", one ? "" : "s"));
  }
  const char* keys[4] = {"IP", "V1", "V2", "FP"};
  const int16_t values[4] = {p.IP, p.V1, p.V2, p.FP};
  for (int j = 0; j < 4; ++j) {
    if ((j == 1 && segments < 2) || (j == 2 && segments < 3)) continue;
    // The value used first; where the SI grid from IP moved it, the value found after
    // its source: "on the SI grid; header -2.000 V".
    const int raw = static_cast<int>(prog.raw[j]);
    std::string src = prog.source[j];
    if (raw != values[j]) {
      const size_t word = src.find(' ');
      const std::string found = format(" %.3f V", raw / 1000.0);
      src = "on the SI grid; " +
            (word == std::string::npos ? src + found : src.substr(0, word) + found + src.substr(word));
    }
    rep.push_back(format("%s  %s  %s", keys[j], volts(values[j]).c_str(), src.c_str()));
  }
  std::string si_src = step_from_header ? "header" : format("data (median step %.3g mV)", step_data_mv);
  if (si != si0) si_src += format(", raised from %d mV: NP <= %d", si0, MAX_POINTS);
  rep.push_back(format("SI  %-12d mV   %s", p.SI, si_src.c_str()));
  for (const std::string& l : s.time_lines) rep.push_back(l);
  if (!s.am_text.empty()) rep.push_back(s.am_text);
  if (s.had_hold)
    rep.push_back(format("VD  pass         no hold at the vertices in the data (was %g s)", base.VD));
  rep.push_back(format("NP  %d", p.NP));
  return rep;
}

}  // namespace

ImportedCurve import_sweep(const MeasuredCurve& c, const HeaderValues& h, const ImportOptions& o,
                           const ExperimentParameters& base, const std::string& name, bool square_wave) {
  ImportedCurve out;
  out.par = base;
  ExperimentParameters& p = out.par;

  const double step_all = median_step(c.E.data(), c.rows());
  if (!stated(step_all))
    import_error("The potential does not move on branch 1 of cycle 1 in data file [%s].", name.c_str());
  const double hyst = std::max(2.5 * step_all, 0.002);
  const CyclePath path = cycle_path(c, o, hyst, name);
  const int k = path.k;
  const int segments = path.legs();
  out.cycles = path.complete_count;
  out.cycles_text = path.cycles_text;
  out.cycle = k;

  // The instrument's step: the header's, else the data's.
  const double step_data_mv = median_step(path.E.data(), path.E.size()) * 1000;
  const bool step_from_header = stated(h.step);
  const double step_mv = step_from_header ? h.step * 1000 : step_data_mv;

  // Programme potentials.
  std::vector<double> header_mv;
  for (double v : {h.IP, h.V1, h.V2, h.FP})
    if (stated(v)) header_mv.push_back(std::floor(v * 1000 + 0.5));
  const double tol = std::max(2 * step_mv, 5.0);
  Programme prog;
  prog.segments = segments;
  const std::vector<double>& E = path.E;
  prog.raw[0] = pick_potential(E[0] * 1000, path.dir(0), header_mv, tol, prog.source[0]);
  for (int b = 1; b < segments; ++b)
    prog.raw[b] = pick_potential(E[path.bounds[b]] * 1000, -path.dir(b - 1), header_mv, tol, prog.source[b]);
  prog.raw[3] = pick_potential(E.back() * 1000, -path.dir(segments - 1), header_mv, tol, prog.source[3]);

  p.technique = square_wave ? Technique::SWV : Technique::CV;
  p.segments = static_cast<int16_t>(segments);
  p.NC = p.SC = static_cast<int16_t>(k);
  // The rows walk on at every vertex: no hold there, whatever the settings had.
  const bool had_hold = p.VD > 0;
  p.VD = TIME_PASS;
  const int si0 = std::max(1, static_cast<int>(std::floor(step_mv + 0.5)));
  const int si_cap = square_wave ? si0 : std::max(si0, kCoarsestSI);
  auto programme_at = [&](int si) {
    p.SI = static_cast<int16_t>(si);
    p.IP = to_mv_field(prog.raw[0], "IP", name);
    p.V1 = segments >= 2 ? to_mv_field(prog.raw[1], "V1", name) : POTENTIAL_PASS;
    p.V2 = segments >= 3 ? to_mv_field(prog.raw[2], "V2", name) : POTENTIAL_PASS;
    p.FP = to_mv_field(prog.raw[3], "FP", name);
    align_potentials(p);
    return count_points_rounding_times(p);
  };
  int si = si0;
  int np = programme_at(si);
  while (np > MAX_POINTS && si < si_cap) np = programme_at(++si);
  if (np > MAX_POINTS)
    import_error("Too many points in data file [%s]: %d at SI %d mV, the coarsest step allowed (at most %d).",
                 name.c_str(), np, si, MAX_POINTS);
  p.NP = static_cast<int16_t>(np);

  // Acquisition: a staircase at the instrument's own step is sampled at each step's
  // end, as the instruments do (4/4); rows finer than 1 mV are a linear sweep (an
  // analog scan, or steps far below what a staircase of whole mV can follow), which
  // AM Linear simulates; other data finer than the staircase are a nearly linear
  // sweep, which the staircase meets when sampled at a quarter of each step.
  std::string am_text;
  p.AM = 4;
  if (!square_wave) {
    if (step_data_mv >= 0.75 * si) {
      am_text = "AM  4/4         each step sampled at its end, as the instrument samples";
    } else if (step_data_mv < 1) {
      p.AM = AM_LINEAR;
      am_text = format("AM  Linear      rows %.3g mV apart, finer than 1 mV: a linear sweep", step_data_mv);
    } else {
      p.AM = 1;
      am_text = format("AM  1/4         rows %.3g mV apart, finer than SI: a nearly linear sweep", step_data_mv);
    }
  }
  const std::vector<std::string> time_lines = set_times(c, h, path, square_wave, p);
  resample_points(c, path, p, square_wave, sign_factor(c, o), hyst, name, out);
  SweepChoices choices;
  choices.prog = prog;
  choices.si0 = si0;
  choices.step_from_header = step_from_header;
  choices.step_data_mv = step_data_mv;
  choices.am_text = am_text;
  choices.time_lines = time_lines;
  choices.had_hold = had_hold;
  out.report = sweep_report(c, o, base, path, choices, p, square_wave);
  return out;
}

}  // namespace zan::import_parts
