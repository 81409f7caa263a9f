// Resampling a measured scan onto the staircase of a simulation. The measured rows of
// one cycle are cut into branches at their turning points; the current at a staircase
// potential is interpolated linearly in potential between the two rows of its own
// branch that bracket it, never between rows of two branches (a vertex lies between
// them) and never beyond the rows (nothing is extrapolated).
#pragma once

#include <cstddef>
#include <vector>

namespace zan {

/// Indexes of the turning points of a path of potentials (V): a vertex is the extreme
/// reached before the potential has come back from it by more than hysteresis (V), so
/// noise smaller than that turns nothing.
std::vector<size_t> turning_points(const double* E, size_t n, double hysteresis);

/// Interpolates y at each of the targets (in order along the branch) on the branch
/// E[0..n), y[0..n): a target is taken between the first pair of consecutive rows at or
/// after the previous target's pair that brackets it. Returns the index of the first
/// target no pair brackets, or targets.size() when all were found. With between, the
/// row j of the pair (j, j + 1) each target was interpolated strictly inside (kOnRow
/// for a target met by a row), so that a caller can refuse a pair that lies across a
/// gap in time.
constexpr size_t kOnRow = static_cast<size_t>(-1);
size_t resample_branch(const double* E, const double* y, size_t n, const std::vector<double>& targets,
                       std::vector<double>& out, std::vector<size_t>* between = nullptr);

/// The same in time: t must not decrease; a target outside [t[0], t[n-1]] is not found.
size_t resample_time(const double* t, const double* y, size_t n, const std::vector<double>& targets,
                     std::vector<double>& out, std::vector<size_t>* between = nullptr);

}  // namespace zan
