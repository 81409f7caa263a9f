#include <gtest/gtest.h>

#include <cmath>

#include "fit/single_fit.h"

namespace zan {
namespace {

// Simulated and experimental curves over points 0..n-1 with one range.
struct Curves {
  explicit Curves(int n) {
    ranges.nranges = 1;
    ranges.lo[0] = 0;
    ranges.hi[0] = static_cast<int16_t>(n);
  }
  CurveBuffers c;
  FitRange ranges;
  LinearScale scale;
};

TEST(FitError, ScaleAndOffsetDoNotChangeTheShapeScore) {
  Curves k(50);
  for (int j = 0; j < 50; ++j) {
    k.c.iexp[j] = static_cast<float>(std::sin(j * 0.2));
    k.c.isim[j] = 2 * k.c.iexp[j] + 3;  // sim = 2 exp + 3
  }
  k.scale.scaled = 1;
  EXPECT_NEAR(fit_error(k.c, k.ranges, k.scale), 0.0, 1e-6);
  EXPECT_NEAR(k.scale.slope, 0.5, 1e-5);
  EXPECT_NEAR(k.scale.intcp, -1.5, 1e-5);

  // Scaling off: the same score, the line untouched.
  LinearScale off;
  off.slope = 7;
  off.intcp = 8;
  EXPECT_NEAR(fit_error(k.c, k.ranges, off), 0.0, 1e-6);
  EXPECT_EQ(off.slope, 7.0f);
  EXPECT_EQ(off.intcp, 8.0f);
}

TEST(FitError, ReversedSignScoresTwo) {
  Curves k(20);
  for (int j = 0; j < 20; ++j) {
    k.c.iexp[j] = static_cast<float>(j * j);
    k.c.isim[j] = -k.c.iexp[j];
  }
  EXPECT_NEAR(fit_error(k.c, k.ranges, k.scale), 2.0, 1e-9);
}

TEST(FitError, RangesWeighAndUndefinedCasesScoreWorst) {
  Curves k(10);
  for (int j = 0; j < 10; ++j) {
    k.c.iexp[j] = static_cast<float>(j);
    k.c.isim[j] = static_cast<float>(j % 3);
  }
  double one = fit_error(k.c, k.ranges, k.scale);
  // The same range twice weighs its points twice: the correlation is the same.
  k.ranges.nranges = 2;
  k.ranges.lo[1] = 0;
  k.ranges.hi[1] = 10;
  EXPECT_NEAR(fit_error(k.c, k.ranges, k.scale), one, 1e-12);

  // A range with lo = hi adds nothing; a single point or a constant curve has no
  // correlation and scores the worst defined value, leaving the line alone.
  Curves empty(0);
  empty.scale.scaled = 1;
  EXPECT_EQ(fit_error(empty.c, empty.ranges, empty.scale), kUndefinedFitError);
  Curves flat(10);
  for (int j = 0; j < 10; ++j) flat.c.iexp[j] = static_cast<float>(j);
  flat.scale.scaled = 1;
  EXPECT_EQ(fit_error(flat.c, flat.ranges, flat.scale), kUndefinedFitError);
  EXPECT_EQ(flat.scale.slope, 1.0f);
}

// The places of the layout that hold no measurement never weigh in the fit error,
// whatever the range says: point 0 of a stored later cycle, a CA's ten lead-in points.
// A curve of one cycle keeps its point 0.
TEST(SimulatedFitError, LeavesOutThePlacesThatHoldNoMeasurement) {
  struct Case {
    const char* what;
    Technique technique;
    int16_t NC, SC;
    int skipped;
  } cases[] = {
      {"CV, cycle 3 of 3", Technique::CV, 3, 3, 1},
      {"SDC, cycle 2 of 4", Technique::SDC, 4, 2, 1},
      {"CA", Technique::CA, 1, 1, 10},
      {"CV, one cycle", Technique::CV, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int n = 60;
    Curves k(n);
    ExperimentParameters par;
    par.technique = c.technique;
    par.NC = c.NC;
    par.SC = c.SC;
    par.NP = n;
    k.c.nexp = n;
    for (int j = 0; j < n; ++j) {
      k.c.iexp[j] = static_cast<float>(std::sin(j * 0.2));
      k.c.isim[j] = static_cast<float>(std::sin(j * 0.21) + 0.1 * std::cos(j * 1.3));
    }
    const double before = simulated_fit_error(k.c, k.ranges, par, k.scale);
    // The same as the plain error over the measurements alone.
    FitRange measured = k.ranges;
    measured.lo[0] = static_cast<int16_t>(c.skipped);
    EXPECT_DOUBLE_EQ(before, fit_error(k.c, measured, k.scale));
    k.c.iexp[0] += 1e3f;
    const double after = simulated_fit_error(k.c, k.ranges, par, k.scale);
    if (c.skipped > 0) {
      EXPECT_DOUBLE_EQ(after, before);
    } else {
      EXPECT_GT(after, before + 0.1);  // point 0 is a measurement and counts
    }
  }
}

TEST(ApplyVertex, ConvertsEachKind) {
  OptimizeList opt;
  Simplex s;
  opt.count = 4;
  opt.codes[0] = 8 * 0 + PK_E;
  opt.codes[1] = 8 * 1 + PK_N;
  opt.codes[2] = 8 * 2 + PK_C;
  opt.codes[3] = 8 * 0 + PK_D;
  s.vertex[1][0] = -12.9;  // millivolts cut toward zero
  s.vertex[1][1] = 1.9;
  s.vertex[1][2] = 0.25;
  s.vertex[1][3] = 2e-5;
  Mechanism copy;
  double conc[MAX_SPECIES] = {};
  apply_vertex(opt, s, 1, copy, conc);
  EXPECT_EQ(copy.redox[0].E, -12);
  EXPECT_EQ(copy.redox[1].n, 1);
  EXPECT_EQ(conc[2], 0.25);
  EXPECT_EQ(copy.D[0], 2e-5f);
  s.vertex[1][0] = -0.4;
  apply_vertex(opt, s, 1, copy, conc);
  EXPECT_EQ(copy.redox[0].E, 0);
}

}  // namespace
}  // namespace zan
