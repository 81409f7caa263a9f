#include "model/model.h"

#include <cmath>
#include <cstdlib>

namespace zan {

namespace {

// b moved toward a onto the grid of step si that starts at a; 16-bit arithmetic with
// the quotient truncated toward zero.
int16_t snap(int16_t a, int16_t b, int16_t si) {
  if (si == 0) return b;
  return static_cast<int16_t>(a + si * ((b - a) / si));
}

// Steps of si between two potentials, integer division of the absolute difference.
int leg_steps(int from, int to, int si) {
  if (si <= 0) return 0;
  return std::abs(from - to) / si;
}

}  // namespace

void align_potentials(ExperimentParameters& p) {
  switch (p.segments) {
    case 1:
      p.FP = snap(p.IP, p.FP, p.SI);
      if (p.FP == p.IP) p.FP = static_cast<int16_t>(p.IP - 1);
      break;
    case 2:
    case 3:
      p.V1 = snap(p.IP, p.V1, p.SI);
      if (p.V1 == p.IP) p.V1 = static_cast<int16_t>(p.IP - 1);
      if (p.segments == 2) {
        p.FP = snap(p.V1, p.FP, p.SI);
        if (p.FP == p.V1) p.FP = static_cast<int16_t>(p.V1 + 1);
      } else {
        p.V2 = snap(p.V1, p.V2, p.SI);
        if (p.V2 == p.V1) p.V2 = static_cast<int16_t>(p.V1 - 1);
        p.FP = snap(p.V2, p.FP, p.SI);
        if (p.FP == p.V2) p.FP = static_cast<int16_t>(p.V2 + 1);
      }
      break;
    default:
      break;
  }
}

void derive_settings(ExperimentParameters& p) {
  switch (p.technique) {
    case Technique::CV: p.ST = p.SI / (p.SR * 1000); break;
    case Technique::SWV: p.ST = 1 / p.FR; break;
    case Technique::SDC: p.SR = p.SI / (p.ST * 1000); break;
    case Technique::CA:
      if (p.VD < 0) p.VD = 1;
      break;
  }
}

int16_t count_points(ExperimentParameters& p) {
  if (p.technique == Technique::CA) {
    // Ten points at IP precede the step. A step time that is no positive finite
    // number (an SWV frequency of 0 makes it infinite) gives no points.
    if (!(p.ST > 0) || !std::isfinite(p.ST)) return 0;
    double first = std::floor(p.VD / p.ST + 0.5) + 10.0;
    p.VD = static_cast<float>((first - 10.0) * p.ST);
    double total = first;
    if (p.T2 > 0) {
      double second = std::floor(p.T2 / p.ST + 0.5);
      p.T2 = static_cast<float>(second * p.ST);
      total += second;
    }
    // Counts beyond the 16-bit range saturate: the screen refuses them anyway.
    if (std::isnan(total)) return 0;  // T1 or T2 no number
    if (total > 32767) return 32767;
    if (total < -32768) return -32768;
    return static_cast<int16_t>(total);
  }
  long n;
  switch (p.segments) {
    case 1:
      n = leg_steps(p.IP, p.FP, p.SI) + 1;
      break;
    case 2:
      n = leg_steps(p.IP, p.V1, p.SI) + leg_steps(p.V1, p.FP, p.SI) + 1;
      break;
    default:
      n = leg_steps(p.IP, p.V1, p.SI) + leg_steps(p.V1, p.V2, p.SI) +
          leg_steps(p.V2, p.FP, p.SI) + 1;
      break;
  }
  if (p.technique == Technique::SWV) {
    n = 2 * n + p.segments;
  } else if (p.technique == Technique::CV && p.AM == AM_ALL) {
    n = 4 * n;
  }
  if (p.NC > 1 && p.SC != p.NC) n = 2 * n;
  return static_cast<int16_t>(n > 32767 ? 32767 : n);
}

int16_t find_param(const OptimizeList& opt, int index, int kind) {
  const ParamCode code = ParamCode::of(index, kind);
  for (int i = 0; i < opt.count && i < MAX_PARAMS; ++i) {
    if (opt.codes[i] == code) return static_cast<int16_t>(i);
  }
  return -1;
}

}  // namespace zan
