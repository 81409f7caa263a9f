// A sweep (CV, or SWV by its pulse columns) to its experiment: the legs of the chosen
// cycle, the programme's potentials from the header or the data (rounded inward), the
// step, the scan rate or frequency, and the current at every staircase point.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/limits.h"
#include "import/import_error.h"
#include "import/import_parts.h"
#include "import/resample.h"
#include "model/model.h"

namespace zan::import_parts {

namespace {

/// Where the programme's potentials come from.
struct Programme {
  int segments = 1;
  double raw[4] = {};      // IP, vertex 1, vertex 2 (or FP), FP in mV before alignment
  std::string source[4];   // how each was found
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
  int n = 0;
  int legs[4];
  legs[n++] = p.IP;
  if (p.segments >= 2) legs[n++] = p.V1;
  if (p.segments >= 3) legs[n++] = p.V2;
  legs[n++] = p.FP;
  plan.potential.push_back(p.IP);
  plan.branch.push_back(0);
  for (int b = 0; b + 1 < n; ++b) {
    const int from = legs[b], to = legs[b + 1];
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
std::vector<double> resample_plan(const SweepPlan& plan, const std::vector<double>& E, const std::vector<double>& y,
                                  const std::vector<size_t>& bounds, const std::string& name, int cycle) {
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
      import_error("Potential %.3f V of the programme lies outside the measured branch %d of cycle %d "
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

}  // namespace

ImportedCurve import_sweep(const MeasuredCurve& c, const HeaderValues& h, const ImportOptions& o,
                           const ExperimentParameters& base, const std::string& name, bool square_wave) {
  ImportedCurve out;
  out.par = base;
  ExperimentParameters& p = out.par;

  const double step_all = median_step(c.E.data(), c.rows());
  if (!stated(step_all)) import_error("The potential does not move on branch 1 of cycle 1 in data file [%s].", name.c_str());
  const double hyst = std::max(2.5 * step_all, 0.002);

  std::vector<RowRange> cycles = c.cycle_marked ? marked_cycles(c) : split_sweep_cycles(c.E, hyst);
  const std::vector<bool> complete = complete_cycles(c.E, cycles, hyst);
  out.cycles = static_cast<int>(cycles.size());
  int k = o.cycle;
  if (k == 0) {
    k = 1;
    for (int j = out.cycles; j >= 1; --j)
      if (complete[j - 1]) {
        k = j;
        break;
      }
  } else if (k < 1 || k > out.cycles) {
    import_error("Cycle %d does not exist in data file [%s]: it holds %d cycle%s.", k, name.c_str(), out.cycles,
                 out.cycles == 1 ? "" : "s");
  }
  out.cycle = k;

  // The path of cycle k, led by the last row of the cycle before (where the scan came
  // from: its start point).
  RowRange r = cycles[k - 1];
  if (k > 1 && r.begin > 0) --r.begin;
  std::vector<double> E(c.E.begin() + static_cast<long>(r.begin), c.E.begin() + static_cast<long>(r.end));
  std::vector<double> t;
  if (!c.t.empty()) t.assign(c.t.begin() + static_cast<long>(r.begin), c.t.begin() + static_cast<long>(r.end));
  const size_t n = E.size();
  std::vector<size_t> bounds = {0};
  for (size_t v : turning_points(E.data(), n, hyst)) bounds.push_back(v);
  bounds.push_back(n - 1);
  const int segments = static_cast<int>(bounds.size()) - 1;
  if (segments > 3)
    import_error("Unknown technique in data file [%s]: the potential turns %d times in cycle %d (a CV turns "
                 "at most twice).",
                 name.c_str(), segments - 1, k);
  for (int b = 0; b < segments; ++b)
    if (std::fabs(E[bounds[b + 1]] - E[bounds[b]]) < 0.001)
      import_error("The potential does not move on branch %d of cycle %d in data file [%s].", b + 1, k, name.c_str());

  // The instrument's step: the header's, else the data's.
  const double step_data_mv = median_step(E.data(), n) * 1000;
  const bool step_from_header = stated(h.step) && h.step > 0;
  const double step_mv = step_from_header ? h.step * 1000 : step_data_mv;

  // Programme potentials.
  std::vector<double> header_mv;
  for (double v : {h.IP, h.V1, h.V2, h.FP})
    if (stated(v)) header_mv.push_back(std::floor(v * 1000 + 0.5));
  const double tol = std::max(2 * step_mv, 5.0);
  Programme prog;
  prog.segments = segments;
  auto dir_of = [&](int b) { return E[bounds[b + 1]] > E[bounds[b]] ? 1 : -1; };
  prog.raw[0] = pick_potential(E[0] * 1000, dir_of(0), header_mv, tol, prog.source[0]);
  for (int b = 1; b < segments; ++b)
    prog.raw[b] = pick_potential(E[bounds[b]] * 1000, -dir_of(b - 1), header_mv, tol, prog.source[b]);
  prog.raw[3] = pick_potential(E[n - 1] * 1000, -dir_of(segments - 1), header_mv, tol, prog.source[3]);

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
    return count_points(p);
  };
  int si = si0;
  int np = programme_at(si);
  while (np > MAX_POINTS && si < si_cap) np = programme_at(++si);
  if (np > MAX_POINTS)
    import_error("Too many points in data file [%s]: %d at SI %d mV, the coarsest step allowed (at most %d).",
                 name.c_str(), np, si, MAX_POINTS);
  p.NP = static_cast<int16_t>(np);

  // Acquisition: a staircase at the instrument's own step is sampled at each step's
  // end, as the instruments do (4/4); data finer than the staircase are a nearly
  // linear sweep, which the staircase meets when sampled at a quarter of each step.
  std::string am_text;
  if (!square_wave) {
    if (step_data_mv >= 0.75 * si) {
      p.AM = 4;
      am_text = "AM  4/4         each step sampled at its end, as the instrument samples";
    } else {
      p.AM = 1;
      am_text = format("AM  1/4         rows %.3g mV apart, finer than SI: a nearly linear sweep", step_data_mv);
    }
  } else {
    p.AM = 4;
  }

  // Times: scan rate for a CV, frequency and pulse height for a square wave.
  std::vector<std::string> time_lines;
  if (!square_wave) {
    const double sr_data = within(scan_rate_from_data(E, t, bounds), kScanRate);
    std::string src;
    if (stated(h.SR) && h.SR > 0) {
      p.SR = h.SR;
      src = "header";
      if (stated(sr_data) && std::fabs(sr_data - h.SR) > 0.05 * h.SR)
        src += format(" (the data's times give %.4g V/s)", sr_data);
    } else if (stated(sr_data) && sr_data > 0) {
      p.SR = sr_data;
      src = "data (potential against time)";
    } else {
      src = "kept (no scan rate and no times in the file)";
    }
    p.ST = p.SI / (p.SR * 1000);
    time_lines.push_back(format("SR  %-12.6g V/s  %s", p.SR, src.c_str()));
    time_lines.push_back(format("ST  %-12.6g s    SI/SR", p.ST));
  } else {
    std::string src;
    double fr_data = NAN;
    if (t.size() == n) {
      const double dt = median_step(t.data(), n);
      if (stated(dt) && dt > 0) fr_data = within(1 / dt, kFrequency);
    }
    if (stated(h.FR) && h.FR > 0) {
      p.FR = h.FR;
      src = "header";
    } else if (stated(fr_data)) {
      p.FR = fr_data;
      src = "data (time per step)";
    } else {
      src = "kept (no frequency and no times in the file)";
    }
    p.ST = 1 / p.FR;
    time_lines.push_back(format("FR  %-12.6g Hz   %s", p.FR, src.c_str()));
    std::vector<double> half;
    for (size_t i = r.begin; i < r.end; ++i)
      if (stated(c.Efwd[i]) && stated(c.Erev[i])) half.push_back(std::fabs(c.Efwd[i] - c.Erev[i]) / 2);
    const double ph_data = within(median(half), kPulse);
    if (stated(h.PH) && h.PH > 0) {
      p.PH = static_cast<int16_t>(std::floor(h.PH * 1000 + 0.5));
      src = "header";
    } else if (stated(ph_data)) {
      p.PH = static_cast<int16_t>(std::floor(ph_data * 1000 + 0.5));
      src = "data (forward and reverse pulses)";
    } else {
      src = "kept (no pulse height in the file)";
    }
    time_lines.push_back(format("PH  %-12d mV   %s", p.PH, src.c_str()));
  }

  // The currents along the path, then at the staircase.
  const double s = sign_factor(c, o);
  const SweepPlan plan = staircase(p);
  std::vector<double> points;
  std::vector<int16_t> pots;
  auto range_of = [&](const std::vector<double>& v) {
    return std::vector<double>(v.begin() + static_cast<long>(r.begin), v.begin() + static_cast<long>(r.end));
  };
  if (!square_wave) {
    const std::vector<double> cur = resample_plan(plan, E, range_of(c.I), bounds, name, k);
    for (size_t j = 0; j < cur.size(); ++j) {
      points.push_back(s * cur[j]);
      pots.push_back(static_cast<int16_t>(plan.potential[j]));
    }
  } else {
    const std::vector<double> fwd = resample_plan(plan, E, range_of(c.Ifwd), bounds, name, k);
    const std::vector<double> rev = resample_plan(plan, E, range_of(c.Irev), bounds, name, k);
    // Point 0 is the hold at IP before the first pulse: the mean of the first pair.
    points.push_back(s * (fwd[0] + rev[0]) / 2);
    pots.push_back(static_cast<int16_t>(plan.potential[0]));
    for (size_t j = 0; j < fwd.size(); ++j) {
      const int dir = plan.branch[j] + 1 < static_cast<int>(bounds.size()) &&
                              E[bounds[plan.branch[j] + 1]] > E[bounds[plan.branch[j]]]
                          ? 1
                          : -1;
      points.push_back(s * fwd[j]);
      pots.push_back(static_cast<int16_t>(plan.potential[j] + dir * p.PH));
      points.push_back(s * rev[j]);
      pots.push_back(static_cast<int16_t>(plan.potential[j] - dir * p.PH));
    }
  }

  // Layout of a stored cycle k >= 2: point 0 from the first cycle's start, the cycle from
  // point 1 on; the point past NP is not kept (a simulation file holds NP points).
  if (k >= 2) {
    double first = points[0];
    const RowRange c1 = cycles[0];
    std::vector<double> E1(c.E.begin() + static_cast<long>(c1.begin), c.E.begin() + static_cast<long>(c1.end));
    std::vector<double> y1(c.I.begin() + static_cast<long>(c1.begin), c.I.begin() + static_cast<long>(c1.end));
    std::vector<double> got;
    if (!square_wave && !E1.empty() && resample_branch(E1.data(), y1.data(), E1.size(), {p.IP / 1000.0}, got) == 1)
      first = s * got[0];
    points.insert(points.begin(), first);
    pots.insert(pots.begin(), p.IP);
  }
  const size_t keep = std::min(points.size(), static_cast<size_t>(p.NP));
  out.iexp.assign(points.begin(), points.begin() + static_cast<long>(keep));
  out.epot.assign(pots.begin(), pots.begin() + static_cast<long>(keep));

  // The report.
  std::vector<std::string>& rep = out.report;
  rep.push_back(format("Technique %s%s", square_wave ? "SWV" : "CV",
                       c.technique_text.empty() ? "  (from the data)" : ("  (the file: " + c.technique_text + ")").c_str()));
  rep.push_back(format("Cycle %d of %d%s; NC %d, SC %d", k, out.cycles,
                       o.cycle == 0 ? (complete[k - 1] ? " (the last complete cycle)" : " (no cycle is complete)")
                                    : (complete[k - 1] ? " (as asked)" : " (as asked; it is incomplete)"),
                       k, k));
  const char* keys[4] = {"IP", "V1", "V2", "FP"};
  const int16_t values[4] = {p.IP, p.V1, p.V2, p.FP};
  for (int j = 0; j < 4; ++j) {
    if ((j == 1 && segments < 2) || (j == 2 && segments < 3)) continue;
    const int raw = static_cast<int>(prog.raw[j]);
    std::string src = prog.source[j];
    if (raw != values[j]) src += format(", %.3f V on the SI grid", raw / 1000.0);
    rep.push_back(format("%s  %s  %s", keys[j], volts(values[j]).c_str(), src.c_str()));
  }
  std::string si_src = step_from_header ? "header" : format("data (median step %.3g mV)", step_data_mv);
  if (si != si0) si_src += format(", raised from %d mV: NP <= %d", si0, MAX_POINTS);
  rep.push_back(format("SI  %-12d mV   %s", p.SI, si_src.c_str()));
  for (const std::string& l : time_lines) rep.push_back(l);
  if (!am_text.empty()) rep.push_back(am_text);
  if (had_hold) rep.push_back(format("VD  pass         no hold at the vertices in the data (was %g s)", base.VD));
  rep.push_back(format("NP  %d", p.NP));
  return out;
}

}  // namespace zan::import_parts
