// The accuracy target. The explicit scheme's error falls as 1/NI (the time step and,
// through dx = sqrt(dt Dmax / 0.45), the grid shrink together), so two runs at NI
// and at a larger NI' tell how far the second is from the converged value: with
// m(NI) = m* + C / NI, m(NI') - m* = (m(NI) - m(NI')) NI / (NI' - NI). NI starts from
// the NI rule's value, which already covers fast chemistry, so the target scales the
// time step the rule found and never replaces it by a fixed number.
#include "engine/accuracy.h"

#include <algorithm>
#include <cmath>

#include "model/calc_ni.h"

namespace zan {

namespace {

// A run after the first two aims past the target by this factor, so that its
// estimate usually meets the target at the first try.
constexpr double kAim = 1.5;
// At least this factor between the NI of two runs, so that their difference stands
// clear of the rounding of the stored 32-bit currents.
constexpr double kLeastRatio = 1.5;
// The first runs (the NI rule's value and twice that) may lie before the error
// falls as 1/NI: the first sample after a potential step (a chronoamperogram, the
// forward pulse of a square wave) changes less from the rule's NI to twice that than
// in the next doubling, and the first estimate can be ten times too small. So no
// estimate of the first pair of runs is taken alone: that of a later run holds when
// the estimate of the run before, scaled by the ratio of their NI, agrees with it
// within a factor of 2 (both pairs on the 1/NI line), or when both lie this far below
// the target (a linear sweep's error of about 1e-6, at the rounding of its currents).
constexpr double kSureFactor = 8;
constexpr int kMostRuns = 8;

int16_t round_up_to_4(double ni) {
  const double r = std::ceil(ni / 4.0) * 4.0;
  return static_cast<int16_t>(std::min<double>(r, NI_LIMIT));
}

// The NI rule's value for these settings, whatever NI a previous run left.
int16_t rule_ni(const SimRun& run) {
  ExperimentParameters p = *run.par;
  p.NI = 1;
  calc_ni(*run.mech, run.conc, p);
  return p.NI;
}

RunOutcome run_with_ni(SimRun& run, int16_t ni, double& measure) {
  run.par->NI = ni;
  const RunOutcome outcome = simulate_at_ni(run);
  measure = accuracy_measure(*run.curves, run.par->NP, *run.par);
  return outcome;
}

}  // namespace

double accuracy_measure(const CurveBuffers& curves, int np, const ExperimentParameters& par) {
  const int n = std::min(np, MAX_POINTS + 1);
  if (par.technique == Technique::CA) return n > 10 ? std::fabs(curves.isim[10]) : 0;
  double largest = 0;
  for (int k = 0; k < n; ++k) largest = std::max(largest, std::fabs(static_cast<double>(curves.isim[k])));
  return largest;
}

double richardson_error(double m_coarse, int ni_coarse, double m_fine, int ni_fine) {
  const double change = std::fabs(m_coarse - m_fine);
  if (change == 0) return 0;  // also a curve of no current at all
  return change * ni_coarse / (ni_fine - ni_coarse) / std::fabs(m_fine);
}

bool estimate_holds(double error, double target, double previous, double ni_ratio) {
  if (!(error <= target) || !(previous >= 0)) return false;
  const double far_below = target / kSureFactor;
  if (error <= far_below && previous <= far_below) return true;
  const double predicted = previous * ni_ratio;
  return error <= 2 * predicted && predicted <= 2 * error;
}

RunOutcome simulate_to_accuracy(SimRun& run) {
  const double target = run.par->AC / 100.0;
  int16_t ni = rule_ni(run);
  double measure = 0;
  if (run_with_ni(run, ni, measure) == RunOutcome::Stopped) return RunOutcome::Stopped;
  double error = -1;     // estimate of the last run
  double previous = -1;  // estimate of the run before it
  double ni_ratio = 1;   // NI of the run before over NI of the last
  int16_t next = round_up_to_4(2.0 * ni);
  for (int runs = 1; runs < kMostRuns && next > ni; ++runs) {
    double finer = 0;
    if (run_with_ni(run, next, finer) == RunOutcome::Stopped) return RunOutcome::Stopped;
    previous = error;
    error = richardson_error(measure, ni, finer, next);
    ni_ratio = static_cast<double>(ni) / next;
    ni = next;
    measure = finer;
    // A curve that is no number has no error to estimate: it is reported as it is.
    if (!std::isfinite(error) || estimate_holds(error, target, previous, ni_ratio)) break;
    next = round_up_to_4(ni * std::max(kLeastRatio, kAim * error / target));
  }
  // Where the difference of two runs passes through 0 (a convergence that turns,
  // as a fast catalytic plateau's does), one estimate alone is far too small: the
  // stated error is the larger of the last estimate and the one before scaled to
  // the last NI.
  run.curves->accuracy = previous >= 0 ? std::max(error, previous * ni_ratio) : error;
  return RunOutcome::Complete;
}

}  // namespace zan
