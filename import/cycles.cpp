// Cycles of a measured sweep: as the file marks them, or found where the scan comes
// back to its start; and which of them are complete.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "import/import_error.h"
#include "import/import_parts.h"
#include "import/resample.h"

namespace zan::import_parts {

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

namespace {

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

}  // namespace

// Complete cycles have as many legs as most cycles do and a last leg at least 90 % as
// long as theirs: a run stopped early leaves a short last cycle.
std::vector<bool> complete_cycles(const std::vector<double>& E, const std::vector<RowRange>& cycles, double h) {
  std::vector<CycleShape> shapes;
  for (const RowRange& r : cycles) shapes.push_back(shape_of(E, r, h));
  // The most common number of legs (the larger on a tie), counted in one pass: a file
  // may mark a cycle on every row.
  std::map<int, size_t> count;
  for (const CycleShape& s : shapes) ++count[s.legs];
  int best = 0;
  size_t best_count = 0;
  for (const auto& [legs, n] : count)
    if (n >= best_count) {
      best = legs;
      best_count = n;
    }
  std::vector<double> spans;
  for (const CycleShape& s : shapes)
    if (s.legs == best) spans.push_back(s.last_span);
  const double typical = median(spans);
  std::vector<bool> complete;
  for (size_t i = 0; i < shapes.size(); ++i) {
    const CycleShape& s = shapes[i];
    // A cycle of one row sweeps nothing.
    complete.push_back(cycles[i].size() >= 2 && s.last_span > 0 && s.legs == best && s.last_span >= 0.9 * typical);
  }
  return complete;
}

}  // namespace zan::import_parts
