#include "model/model.h"

#include <cmath>
#include <cstdlib>

#include "model/programme_legs.h"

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
  ProgrammeLegs legs = programme_legs(p);
  for (int k = 1; k <= legs.count; ++k) {
    const int16_t from = legs.vertex[k - 1];
    int16_t& to = legs.vertex[k];
    to = snap(from, to, p.SI);
    // A leg snapped to nothing keeps 1 mV: the last leg of several up from its vertex,
    // every other leg down.
    if (to == from) to = static_cast<int16_t>(k == legs.count && k > 1 ? from + 1 : from - 1);
  }
  store_vertices(legs, p);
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

int16_t count_points_rounding_times(ExperimentParameters& p) {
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
  const ProgrammeLegs legs = programme_legs(p);
  long n = 1;
  for (int k = 0; k < legs.count; ++k) n += leg_steps(legs.vertex[k], legs.vertex[k + 1], p.SI);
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
