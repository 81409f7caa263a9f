#include "import/import_curve.h"

#include <algorithm>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "import/import_error.h"
#include "import/resample.h"
#include "base/limits.h"
#include "model/model.h"

namespace zan {

namespace {

// The coarsest scan increment a CV is resampled at when the instrument's own step gives
// more than MAX_POINTS points: coarser staircases no longer resolve a voltammetric
// wave (about 100 mV wide).
constexpr int kCoarsestSI = 10;  // mV

// Rows [begin, end) of one cycle in the measured curve.
struct RowRange {
  size_t begin = 0, end = 0;
  size_t size() const { return end - begin; }
};

std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* f, ...) {
  char buf[256];
  va_list a;
  va_start(a, f);
  std::vsnprintf(buf, sizeof buf, f, a);
  va_end(a);
  return buf;
}

double median(std::vector<double> v) {
  if (v.empty()) return NAN;
  const size_t mid = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + static_cast<long>(mid), v.end());
  return v[mid];
}

// Median of the non-zero steps between consecutive values: the instrument's increment.
double median_step(const double* x, size_t n) {
  std::vector<double> d;
  d.reserve(n);
  for (size_t i = 1; i < n; ++i) {
    const double s = std::fabs(x[i] - x[i - 1]);
    if (s > 1e-9) d.push_back(s);
  }
  return median(std::move(d));
}

bool stated(double v) { return std::isfinite(v); }

// What an instrument can mean. A header value outside its range is taken as not
// stated, a value found in the data outside it as not found: neither may reach the
// 16-bit fields or a division.
struct Range {
  double lo, hi;
};
constexpr Range kPotential{-16, 16};        // V: the legs' differences fit 16-bit mV
constexpr Range kScanRate{1e-6, 1e6};       // V/s
constexpr Range kStep{1e-6, 1};             // V
constexpr Range kPulse{1e-6, 1};            // V
constexpr Range kFrequency{1e-3, 1e6};      // Hz
constexpr Range kSample{1e-7, 1e6};         // s
constexpr Range kArea{1e-9, 1e6};           // cm^2
constexpr Range kTemperature{1, 1000};      // K
constexpr double kLongestTime = 1e7;        // s
constexpr double kLargestCurrent = 1e30;    // A: beyond it a 32-bit real overflows

double within(double v, Range r) { return v >= r.lo && v <= r.hi ? v : NAN; }

HeaderValues sane(const HeaderValues& h) {
  HeaderValues s = h;
  for (double* v : {&s.IP, &s.V1, &s.V2, &s.FP, &s.E1, &s.E2}) *v = within(*v, kPotential);
  s.SR = within(h.SR, kScanRate);
  s.step = within(h.step, kStep);
  s.PH = within(h.PH, kPulse);
  s.FR = within(h.FR, kFrequency);
  s.sample = within(h.sample, kSample);
  s.AR = within(h.AR, kArea);
  s.TE = within(h.TE, kTemperature);
  s.T1 = within(h.T1, {0, kLongestTime});
  s.T2 = within(h.T2, {0, kLongestTime});
  return s;
}

// Rows the 16-bit millivolt fields and 32-bit currents can hold.
void check_rows(const MeasuredCurve& c, const std::string& name) {
  auto potential = [&](double e, size_t i) {
    if (!(std::fabs(e) <= kPotential.hi))
      import_error("Potential %g V out of range in data file [%s], row %zu.", e, name.c_str(), i + 1);
  };
  auto current = [&](double v, size_t i) {
    if (!(std::fabs(v) <= kLargestCurrent))
      import_error("Current %g A out of range in data file [%s], row %zu.", v, name.c_str(), i + 1);
  };
  for (size_t i = 0; i < c.rows(); ++i) {
    potential(c.E[i], i);
    current(c.I[i], i);
    if (!c.t.empty() && !(std::fabs(c.t[i]) <= kLongestTime))
      import_error("Time %g s out of range in data file [%s], row %zu.", c.t[i], name.c_str(), i + 1);
    if (c.square_wave()) {
      if (stated(c.Efwd[i])) potential(c.Efwd[i], i);
      if (stated(c.Erev[i])) potential(c.Erev[i], i);
      current(c.Ifwd[i], i);
      current(c.Irev[i], i);
    }
  }
}

// A potential in whole mV that fits the 16-bit field, or a refusal.
int16_t to_mv_field(double mv, const char* what, const std::string& name) {
  if (!(mv >= -32000 && mv <= 32000))
    import_error("Potential %s out of range in data file [%s].", what, name.c_str());
  return static_cast<int16_t>(mv);
}

/// Where the programme's potentials come from.
struct Programme {
  int segments = 1;
  double raw[4] = {};      // IP, vertex 1, vertex 2 (or FP), FP in mV before alignment
  std::string source[4];   // how each was found
};

// ---------------------------------------------------------------------------------
// Cycles

// Cycles of a sweep that the file does not mark: a new cycle begins when the scan,
// after its first turn, comes back to its starting potential going the starting way
// (or turns there). Fewer than four legs are always one cycle.
std::vector<RowRange> split_sweep_cycles(const std::vector<double>& E, double h) {
  const size_t n = E.size();
  std::vector<RowRange> cycles;
  const std::vector<size_t> turns = turning_points(E.data(), n, h);
  if (turns.size() <= 2) {
    cycles.push_back({0, n});
    return cycles;
  }
  const double e0 = E[0];
  const int dir0 = E[turns[0]] > e0 ? 1 : -1;
  size_t begin = 0;
  size_t t = 0;  // next turn
  int dir = dir0;
  for (size_t i = 1; i < n; ++i) {
    if (t < turns.size() && i == turns[t]) {
      dir = -dir;
      ++t;
      // A turn at the starting potential into the starting direction ends a cycle.
      if (t >= 2 && dir == dir0 && std::fabs(E[i] - e0) <= h) {
        cycles.push_back({begin, i + 1});
        begin = i + 1;
      }
      continue;
    }
    if (t >= 1 && dir == dir0 && i > begin && (E[i - 1] - e0) * dir0 < 0 && (E[i] - e0) * dir0 >= 0) {
      // Passing the starting potential the starting way: a row right on it ends the
      // cycle, else the row before it does.
      const size_t end = std::fabs(E[i] - e0) <= 1e-9 ? i + 1 : i;
      if (end > begin + 1) {
        cycles.push_back({begin, end});
        begin = end;
      }
    }
  }
  // A last row or two past the end of the last cycle belong to it.
  if (begin < n && n - begin < 2 && !cycles.empty()) {
    cycles.back().end = n;
    begin = n;
  }
  if (begin < n) cycles.push_back({begin, n});
  return cycles;
}

std::vector<RowRange> marked_cycles(const MeasuredCurve& c) {
  std::vector<RowRange> cycles;
  size_t begin = 0;
  for (size_t i = 1; i <= c.rows(); ++i) {
    if (i == c.rows() || c.cycle[i] != c.cycle[begin]) {
      cycles.push_back({begin, i});
      begin = i;
    }
  }
  return cycles;
}

// The legs of one cycle's path and the span of its last leg.
struct CycleShape {
  int legs = 0;
  double last_span = 0;
};

CycleShape shape_of(const std::vector<double>& E, RowRange r, double h) {
  CycleShape s;
  if (r.size() == 0) return s;
  const std::vector<size_t> turns = turning_points(E.data() + r.begin, r.size(), h);
  s.legs = static_cast<int>(turns.size()) + 1;
  const size_t last_start = turns.empty() ? 0 : turns.back();
  s.last_span = std::fabs(E[r.end - 1] - E[r.begin + last_start]);
  return s;
}

// Complete cycles have as many legs as most cycles do and a last leg at least 90 % as
// long as theirs: a run stopped early leaves a short last cycle.
std::vector<bool> complete_cycles(const std::vector<double>& E, const std::vector<RowRange>& cycles, double h) {
  std::vector<CycleShape> shapes;
  for (const RowRange& r : cycles) shapes.push_back(shape_of(E, r, h));
  int best = 0, best_count = 0;
  for (const CycleShape& s : shapes) {
    const int count = static_cast<int>(std::count_if(shapes.begin(), shapes.end(),
                                                     [&](const CycleShape& o) { return o.legs == s.legs; }));
    if (count > best_count || (count == best_count && s.legs > best)) {
      best = s.legs;
      best_count = count;
    }
  }
  std::vector<double> spans;
  for (const CycleShape& s : shapes)
    if (s.legs == best) spans.push_back(s.last_span);
  const double typical = median(spans);
  std::vector<bool> complete;
  for (const CycleShape& s : shapes) complete.push_back(s.legs == best && s.last_span >= 0.9 * typical);
  return complete;
}

// ---------------------------------------------------------------------------------
// Sign and report

double sign_factor(const MeasuredCurve& c, const ImportOptions& o) {
  // The program plots reductions positive; an instrument that writes oxidations
  // positive needs the sign changed.
  const bool anodic = c.anodic_positive != o.invert_current;
  return anodic ? -1.0 : 1.0;
}

std::string sign_line(const MeasuredCurve& c, const ImportOptions& o) {
  // Report lines stay within the console's 80 columns.
  const bool anodic = c.anodic_positive != o.invert_current;
  std::string s = anodic ? "Current: oxidations positive in the file" : "Current: reductions positive in the file";
  if (o.invert_current) s += " (--invert-current)";
  s += sign_factor(c, o) < 0 ? "; sign changed." : "; sign kept.";
  return s;
}

std::string volts(int mv) { return format("%8.3f V", mv / 1000.0); }

// ---------------------------------------------------------------------------------
// Sweeps (CV) and square waves (SWV)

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
  rep.push_back(format("NP  %d", p.NP));
  return out;
}

// ---------------------------------------------------------------------------------
// Chronoamperometry

// Rows of one held potential.
struct Level {
  size_t begin = 0, end = 0;  // rows [begin, end)
  double E = 0;               // V, the median potential of the rows
};

// Levels of a held potential: a new one wherever the potential jumps by more than
// 5 mV from the one before.
std::vector<Level> potential_levels(const std::vector<double>& E) {
  std::vector<Level> levels;
  size_t begin = 0;
  for (size_t i = 1; i <= E.size(); ++i) {
    if (i == E.size() || std::fabs(E[i] - E[i - 1]) > 0.005) {
      Level l{begin, i, median(std::vector<double>(E.begin() + static_cast<long>(begin), E.begin() + static_cast<long>(i)))};
      levels.push_back(l);
      begin = i;
    }
  }
  return levels;
}

ImportedCurve import_steps(const MeasuredCurve& c, const HeaderValues& h, const ImportOptions& o,
                           const ExperimentParameters& base, const std::string& name) {
  ImportedCurve out;
  out.par = base;
  ExperimentParameters& p = out.par;
  if (c.t.size() != c.rows())
    import_error("No %s column in data file [%s].", "time", name.c_str());
  if (o.cycle > 1)
    import_error("Cycle %d does not exist in data file [%s]: it holds %d cycle%s.", o.cycle, name.c_str(), 1, "");
  for (size_t i = 1; i < c.rows(); ++i)
    if (c.t[i] < c.t[i - 1]) import_error("Times go backwards in data file [%s], row %zu.", name.c_str(), i + 1);

  std::vector<Level> levels = potential_levels(c.E);
  // The level before the step, when the file has one; a level of a single row at the
  // very end is a last reading after the experiment, not a step.
  bool pre = levels.size() >= 2;
  if (levels.size() > 3)
    import_error("Unknown technique in data file [%s]: the potential is held at %zu levels (chronoamperometry "
                 "steps once or twice).",
                 name.c_str(), levels.size());
  const Level& step1 = levels[pre ? 1 : 0];
  const Level* step2 = levels.size() == 3 ? &levels[2] : nullptr;
  if (step1.end - step1.begin < 2) import_error("No data rows in data file [%s].", name.c_str());

  // The instant of the step: right after the last reading before it, or one sample
  // period before the first reading when the file starts at the step.
  const double dt_data = within(median_step(c.t.data() + step1.begin, step1.end - step1.begin), kSample);
  const double sample = stated(h.sample) ? h.sample : dt_data;
  if (!stated(sample) || sample <= 0) import_error("Times do not advance in data file [%s].", name.c_str());
  const double t0 = pre ? c.t[step1.begin - 1] : c.t[step1.begin] - sample;

  const double s = sign_factor(c, o);
  p.technique = Technique::CA;
  p.NC = p.SC = 1;
  p.AM = 4;
  int16_t mv = 0;
  const double ip = pre ? levels[0].E : (stated(h.IP) ? h.IP : step1.E);
  mv = to_mv_field(std::floor(ip * 1000 + 0.5), "IP", name);
  p.IP = mv;
  p.V1 = to_mv_field(std::floor(step1.E * 1000 + 0.5), "E1", name);
  p.V2 = step2 ? to_mv_field(std::floor(step2->E * 1000 + 0.5), "E2", name) : POTENTIAL_PASS;
  p.segments = step2 ? 3 : 2;

  // Whole sample periods that fit inside each level (rounded down, so that every time
  // point lies inside the measurement), coarsened until the points fit.
  const double span1 = c.t[step1.end - 1] - t0;
  const double span2 = step2 ? c.t[step2->end - 1] - c.t[step1.end - 1] : 0;
  if (!(span1 > 0 && span1 <= kLongestTime && span2 <= kLongestTime))
    import_error("Times out of range in data file [%s].", name.c_str());
  // The smallest whole multiple of the sample period that fits, found from the
  // estimate upward (the rounding down of each step can only leave room).
  long factor = std::max(1L, static_cast<long>(std::floor((span1 + span2) / (sample * (MAX_POINTS - 10)))));
  long n1 = 0, n2 = 0;
  for (;; ++factor) {
    p.ST = sample * static_cast<double>(factor);
    n1 = static_cast<long>(std::floor(span1 / p.ST + 1e-9));
    n2 = step2 ? static_cast<long>(std::floor(span2 / p.ST + 1e-9)) : 0;
    if (n1 + n2 + 10 <= MAX_POINTS) break;
  }
  if (n1 < 1) import_error("No data rows in data file [%s].", name.c_str());
  p.VD = static_cast<float>(n1 * p.ST);
  p.T2 = step2 ? static_cast<float>(n2 * p.ST) : TIME_PASS;
  p.NP = count_points(p);

  // Ten points at IP carry no current (the simulation does not compute them), then the
  // current at t0 + (i - 9) ST, level by level.
  out.iexp.assign(10, 0.0f);
  out.epot.assign(10, p.IP);
  auto take = [&](const Level& l, long from, long count, int16_t e) {
    std::vector<double> targets;
    for (long i = 0; i < count; ++i) targets.push_back(t0 + static_cast<double>(from + i + 1) * p.ST);
    // The rows of the level, led by the last row of the one before when it was read
    // at the step's instant (its time bounds the first interval).
    std::vector<double> got;
    const size_t ok = resample_time(c.t.data() + l.begin, c.I.data() + l.begin, l.end - l.begin, targets, got);
    if (ok < targets.size())
      import_error("Time %.6g s of the programme lies outside the measured step in data file [%s]; nothing is "
                   "extrapolated.",
                   targets[ok] - t0, name.c_str());
    for (double v : got) {
      out.iexp.push_back(static_cast<float>(s * v));
      out.epot.push_back(e);
    }
  };
  take(step1, 0, n1, p.V1);
  if (step2) take(*step2, n1, n2, p.V2);
  const size_t keep = std::min(out.iexp.size(), static_cast<size_t>(p.NP));
  out.iexp.resize(keep);
  out.epot.resize(keep);

  std::vector<std::string>& rep = out.report;
  rep.push_back(format("Technique CA%s", c.technique_text.empty() ? "  (from the data)"
                                                                   : ("  (the file: " + c.technique_text + ")").c_str()));
  rep.push_back(format("IP  %s  %s", volts(p.IP).c_str(), pre ? "data (before the step)" : stated(h.IP) ? "header" : "data (no reading before the step)"));
  rep.push_back(format("E1  %s  data", volts(p.V1).c_str()));
  rep.push_back(format("T1  %-12.6g s    data (whole steps of ST after the step)", p.VD));
  if (step2) {
    rep.push_back(format("E2  %s  data", volts(p.V2).c_str()));
    rep.push_back(format("T2  %-12.6g s    data", p.T2));
  }
  rep.push_back(format("ST  %-12.6g s    %s%s", p.ST, stated(h.sample) && h.sample > 0 ? "header sample period" : "data (time between readings)",
                       factor > 1 ? format(" x %ld: NP <= %d", factor, MAX_POINTS).c_str() : ""));
  rep.push_back(format("NP  %d", p.NP));
  return out;
}

// A potential held at one to three levels, each within 5 mV, over time.
bool held_potential(const MeasuredCurve& c) {
  if (c.t.size() != c.rows() || c.rows() < 3) return false;
  const std::vector<Level> levels = potential_levels(c.E);
  if (levels.size() > 3) return false;
  for (const Level& l : levels) {
    const auto [lo, hi] = std::minmax_element(c.E.begin() + static_cast<long>(l.begin), c.E.begin() + static_cast<long>(l.end));
    if (*hi - *lo > 0.005) return false;
  }
  return true;
}

}  // namespace

ImportedCurve import_curve(const MeasuredCurve& c, const ImportOptions& o, const ExperimentParameters& base,
                           const std::string& name) {
  if (c.rows() == 0) import_error("No data rows in data file [%s].", name.c_str());
  const size_t n = c.rows();
  const bool swv = c.square_wave();
  if (c.I.size() != n || c.cycle.size() != n || (!c.t.empty() && c.t.size() != n) ||
      (swv && (c.Ifwd.size() != n || c.Irev.size() != n || c.Efwd.size() != n || c.Erev.size() != n)))
    import_error("Wrong data file [%s]: its tables do not hold the same columns.", name.c_str());
  check_rows(c, name);
  const HeaderValues h = sane(c.header);
  ImportedCurve out;
  if (c.hint == TechniqueHint::Other)
    import_error("Unknown technique in data file [%s]: %s.", name.c_str(), c.technique_text.c_str());
  if (swv) {
    out = import_sweep(c, h, o, base, name, true);
  } else if (c.hint == TechniqueHint::Step || (c.hint == TechniqueHint::None && held_potential(c))) {
    out = import_steps(c, h, o, base, name);
  } else {
    out = import_sweep(c, h, o, base, name, false);
  }
  ExperimentParameters& p = out.par;
  if (stated(h.AR) && h.AR > 0) {
    p.AR = static_cast<float>(h.AR);
    out.report.push_back(format("AR  %-12.6g cm2  header", p.AR));
  } else {
    out.report.push_back(format("AR  %-12.6g cm2  kept (no area in the file)", p.AR));
  }
  if (stated(h.TE) && h.TE > 0) {
    p.TE = static_cast<float>(h.TE);
    out.report.push_back(format("TE  %-12.6g K    header", p.TE));
  }
  out.report.push_back(sign_line(c, o));
  return out;
}

void apply_import(const ImportedCurve& im, ExperimentParameters& par, CurveBuffers& curves) {
  par = im.par;
  const size_t n = std::min(im.iexp.size(), static_cast<size_t>(MAX_POINTS));
  for (size_t i = 0; i < n; ++i) {
    curves.iexp[i] = im.iexp[i];
    curves.epot[i] = im.epot[i];
  }
  curves.nexp = static_cast<int16_t>(n);
}

}  // namespace zan
