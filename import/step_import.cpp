// Held steps (CA) to their experiment: the levels of the potential, the step's
// instant, the sample period and the current at the simulation's time points.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/limits.h"
#include "import/column_table.h"
#include "import/import_error.h"
#include "import/import_parts.h"
#include "import/resample.h"
#include "model/model.h"

namespace zan::import_parts {

namespace {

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
      Level l{begin, i,
              median(std::vector<double>(E.begin() + static_cast<long>(begin), E.begin() + static_cast<long>(i)))};
      levels.push_back(l);
      begin = i;
    }
  }
  return levels;
}

// The report of a chronoamperogram's settings, each with where it came from: pre when
// the file holds a level before the step, factor the sample periods in one ST.
std::vector<std::string> steps_report(const MeasuredCurve& c, const HeaderValues& h, const ExperimentParameters& p,
                                      bool pre, bool two_steps, long factor) {
  std::vector<std::string> rep;
  rep.push_back(format("Technique CA%s", c.technique_text.empty()
                                             ? "  (from the data)"
                                             : ("  (the file: " + c.technique_text + ")").c_str()));
  rep.push_back(format("IP  %s  %s", volts(p.IP).c_str(),
                       pre            ? "data (before the step)"
                       : stated(h.IP) ? "header"
                                      : "data (no reading before the step)"));
  rep.push_back(format("E1  %s  data", volts(p.V1).c_str()));
  rep.push_back(format("T1  %-12.6g s    data (whole steps of ST after the step)", p.VD));
  if (two_steps) {
    rep.push_back(format("E2  %s  data", volts(p.V2).c_str()));
    rep.push_back(format("T2  %-12.6g s    data", p.T2));
  }
  rep.push_back(format("ST  %-12.6g s    %s%s", p.ST,
                       stated(h.sample) && h.sample > 0 ? "header sample period" : "data (time between readings)",
                       factor > 1 ? format(" x %ld: NP <= %d", factor, MAX_POINTS).c_str() : ""));
  rep.push_back(format("NP  %d", p.NP));
  return rep;
}

}  // namespace

ImportedCurve import_steps(const MeasuredCurve& c, const HeaderValues& h, const ImportOptions& o,
                           const ExperimentParameters& base, const std::string& name) {
  ImportedCurve out;
  out.par = base;
  ExperimentParameters& p = out.par;
  if (c.t.size() != c.rows()) missing_column("time", name);
  if (o.cycle > 1)
    import_error(
        "Cycle %d does not exist in data file [%s]: a chronoamperogram holds 1 cycle (leave out --cycle).",
        o.cycle, name.c_str());
  for (size_t i = 1; i < c.rows(); ++i)
    if (c.t[i] < c.t[i - 1]) import_error("Times go backwards in data file [%s], row %zu.", name.c_str(), i + 1);

  std::vector<Level> levels = potential_levels(c.E);
  // The level before the step, when the file has one; a level of a single row at the
  // very end is a last reading after the experiment, not a step.
  bool pre = levels.size() >= 2;
  if (levels.size() > 3)
    import_error(
        "Unknown technique in data file [%s]: the potential is held at %zu levels (chronoamperometry "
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
  p.VD = static_cast<float>(static_cast<double>(n1) * p.ST);
  p.T2 = step2 ? static_cast<float>(static_cast<double>(n2) * p.ST) : TIME_PASS;
  p.NP = count_points_rounding_times(p);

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
    std::vector<size_t> between;
    const size_t ok =
        resample_time(c.t.data() + l.begin, c.I.data() + l.begin, l.end - l.begin, targets, got, &between);
    if (ok < targets.size())
      import_error(
          "Time %.6g s of the programme lies outside the measured step in data file [%s]; nothing is "
          "extrapolated.",
          targets[ok] - t0, name.c_str());
    // A time point between two rows further apart than kGapPeriods sample periods
    // would be made up: nothing was measured there.
    for (size_t j : between) {
      if (j == kOnRow) continue;
      const size_t r = l.begin + j;
      if (c.t[r + 1] - c.t[r] > kGapPeriods * sample)
        import_error(
            "No rows for %.4g s between rows %zu and %zu of data file [%s] (%.4g and %.4g s after the "
            "step; the rows are %.4g s apart elsewhere): nothing is interpolated across a gap in time. Cut "
            "the rows on either side of the gap into files of their own.",
            c.t[r + 1] - c.t[r], r + 1, r + 2, name.c_str(), c.t[r] - t0, c.t[r + 1] - t0, sample);
    }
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

  out.report = steps_report(c, h, p, pre, step2 != nullptr, factor);
  return out;
}
// A potential held at one to three levels, each within 5 mV, over time.
bool held_potential(const MeasuredCurve& c) {
  if (c.t.size() != c.rows() || c.rows() < 3) return false;
  const std::vector<Level> levels = potential_levels(c.E);
  if (levels.size() > 3) return false;
  for (const Level& l : levels) {
    const auto [lo, hi] =
        std::minmax_element(c.E.begin() + static_cast<long>(l.begin), c.E.begin() + static_cast<long>(l.end));
    if (*hi - *lo > 0.005) return false;
  }
  return true;
}

}  // namespace zan::import_parts
