#include "import/resample.h"

#include <cmath>

namespace zan {

std::vector<size_t> turning_points(const double* E, size_t n, double h) {
  std::vector<size_t> turns;
  if (n < 2) return turns;
  int dir = 0;
  size_t hi = 0, lo = 0;  // extremes so far, while the direction is not settled
  size_t ext = 0;
  for (size_t i = 1; i < n; ++i) {
    if (dir == 0) {
      if (E[i] > E[hi]) hi = i;
      if (E[i] < E[lo]) lo = i;
      if (E[hi] - E[lo] > h) {
        // The scan has moved: it goes towards whichever extreme came last.
        dir = hi > lo ? 1 : -1;
        ext = dir > 0 ? hi : lo;
        // A first leg that went the other way (the start lies past a vertex) turned at
        // the earlier extreme.
        const size_t other = dir > 0 ? lo : hi;
        if (other > 0 && std::fabs(E[other] - E[0]) > h) turns.push_back(other);
      }
      continue;
    }
    if ((E[i] - E[ext]) * dir > 0) {
      ext = i;
    } else if ((E[ext] - E[i]) * dir > h) {
      turns.push_back(ext);
      dir = -dir;
      ext = i;
    }
  }
  return turns;
}

size_t resample_branch(const double* E, const double* y, size_t n, const std::vector<double>& targets,
                       std::vector<double>& out, std::vector<size_t>* between) {
  // Potentials that agree to a nanovolt (times to a nanosecond) are one: a target
  // computed from whole millivolts meets the row it came from.
  constexpr double eps = 1e-9;
  out.assign(targets.size(), NAN);
  if (between) between->assign(targets.size(), kOnRow);
  size_t j = 0;
  for (size_t k = 0; k < targets.size(); ++k) {
    const double x = targets[k];
    bool found = false;
    for (; j + 1 < n; ++j) {
      const double a = E[j], b = E[j + 1];
      if (std::fmin(a, b) - eps <= x && x <= std::fmax(a, b) + eps) {
        const double w = a == b ? 0.0 : std::fmin(1.0, std::fmax(0.0, (x - a) / (b - a)));
        out[k] = y[j] + w * (y[j + 1] - y[j]);
        if (between && std::fabs(x - a) > eps && std::fabs(x - b) > eps) (*between)[k] = j;
        found = true;
        break;
      }
    }
    // A branch of one row brackets only its own potential.
    if (!found && n == 1 && std::fabs(E[0] - x) <= eps) {
      out[k] = y[0];
      found = true;
    }
    if (!found) return k;
  }
  return targets.size();
}

size_t resample_time(const double* t, const double* y, size_t n, const std::vector<double>& targets,
                     std::vector<double>& out, std::vector<size_t>* between) {
  return resample_branch(t, y, n, targets, out, between);
}

}  // namespace zan
