// The numbers the import fixtures were made from (fixtures/make_fixtures.py): every CV
// fixture walks 0 -> -100 -> 0 mV in 5 mV steps at 0.1 V/s, its current a straight
// line of the potential on each branch, continuous at the vertex row (-100.3 mV) and
// from one cycle to the next; the files write it with the sign turned (oxidations
// positive). The chronoamperograms follow Cottrell's law, i = K / sqrt(t).
#pragma once

#include <cmath>
#include <string>

namespace zan::import_fixtures {

constexpr double kVertexRow = -0.1003;       // V
constexpr double kSlope[2] = {-4e-5, 2e-5};  // A/V, down and up branch
constexpr double kVertexCurrent1 = 5e-6;     // A, cycle 1
constexpr double kCottrell = 2e-6;           // A s^0.5

/// Current (A, reductions positive) of cycle k on branch b (0 down, 1 up) at E (V).
inline double cv_current(int k, int b, double e) {
  const double p = kVertexCurrent1 + (k - 1) * (kSlope[0] - kSlope[1]) * kVertexRow;
  return p + kSlope[b] * (e - kVertexRow);
}

/// Square-wave fixture: forward and reverse pulse currents at the step potential (V).
inline double swv_forward(double es) { return 3e-6 - 2e-5 * es; }
inline double swv_reverse(double es) { return -1e-6 + 1e-5 * es; }

inline std::string fixture(const std::string& name) {
  return std::string(ZAN_SOURCE_DIR) + "/tests/import/fixtures/" + name;
}

/// Agreement to the digits the fixtures print (six or seven significant ones).
inline bool close(double got, double want) { return std::fabs(got - want) <= 2e-6 * std::fabs(want) + 2e-12; }

}  // namespace zan::import_fixtures
