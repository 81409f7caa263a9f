#include <gtest/gtest.h>

#include <limits>

#include "model/model.h"

namespace zan {
namespace {

TEST(CountPoints, DefaultsGive1001) {
  ExperimentParameters p;
  EXPECT_EQ(count_points_rounding_times(p), 1001);
  EXPECT_DOUBLE_EQ(p.ST, 0.01);
}

TEST(CountPoints, TechniqueAndAcquisitionFactors) {
  struct Case {
    Technique t;
    int16_t am;
    int16_t nc, sc;
    int16_t expect;
  } cases[] = {
      {Technique::CV, AM_ALL, 1, 1, 4004},                                    // four points per step
      {Technique::CV, AM_RAMP, 1, 1, 1001}, {Technique::SWV, 4, 1, 1, 2004},  // 2 x 1001 + 2 segments
      {Technique::CV, 4, 3, 1, 2002},  // stored cycle before the last: doubled
      {Technique::CV, 4, 3, 3, 1001},       {Technique::SDC, 4, 1, 1, 1001},
  };
  for (const auto& c : cases) {
    ExperimentParameters p;
    p.technique = c.t;
    p.AM = c.am;
    p.NC = c.nc;
    p.SC = c.sc;
    EXPECT_EQ(count_points_rounding_times(p), c.expect) << static_cast<int>(c.t) << " AM " << c.am;
  }
}

TEST(CountPoints, ChronoamperometryRoundsTimesToSteps) {
  ExperimentParameters p;
  p.technique = Technique::CA;
  p.VD = 1.0f;  // T1
  EXPECT_EQ(count_points_rounding_times(p), 110);
  p.T2 = 0.5f;
  EXPECT_EQ(count_points_rounding_times(p), 160);
  p.VD = 1.004f;
  p.T2 = 0.496f;
  EXPECT_EQ(count_points_rounding_times(p), 160);
  EXPECT_NEAR(p.VD, 1.0, 1e-6);
  EXPECT_NEAR(p.T2, 0.5, 1e-6);
}

// A step time that is no finite number (an SWV frequency of 0 left behind when the
// technique becomes CA) or a T1 that is no number gives no points, never a count
// converted from a NaN.
TEST(CountPoints, NonFiniteTimesGiveNoPoints) {
  struct Case {
    double st;
    float t1;
    float t2;
  } cases[] = {
      {1.0 / 0.0, 1.0f, TIME_PASS},
      {1.0 / 0.0, 1.0f, 0.5f},
      {0.01, std::numeric_limits<float>::quiet_NaN(), TIME_PASS},
  };
  for (const Case& c : cases) {
    ExperimentParameters p;
    p.technique = Technique::CA;
    p.ST = c.st;
    p.VD = c.t1;
    p.T2 = c.t2;
    EXPECT_EQ(count_points_rounding_times(p), 0) << c.st << " " << c.t1 << " " << c.t2;
  }
}

TEST(AlignPotentials, SnapsTowardTheStartOfEachLeg) {
  ExperimentParameters p;
  p.SI = 3;
  p.V1 = -1000;  // 1000 / 3 = 333 steps: -999
  p.FP = 1;      // from -999: 1000 / 3 = 333 steps -> 0
  align_potentials(p);
  EXPECT_EQ(p.V1, -999);
  EXPECT_EQ(p.FP, 0);
}

TEST(AlignPotentials, DegenerateLegsAreNudged) {
  ExperimentParameters one;
  one.segments = 1;
  one.IP = 0;
  one.FP = 1;  // snaps onto IP, then moves 1 mV down
  align_potentials(one);
  EXPECT_EQ(one.FP, -1);
  EXPECT_EQ(count_points_rounding_times(one), 1);  // SI 2: 1 / 2 = 0 steps
  one.SI = 1;
  EXPECT_EQ(count_points_rounding_times(one), 2);

  ExperimentParameters two;
  two.segments = 2;
  two.IP = 0;
  two.V1 = 1;
  two.FP = -1;
  align_potentials(two);
  EXPECT_EQ(two.V1, -1);  // down
  EXPECT_EQ(two.FP, 0);   // last leg up

  ExperimentParameters three;
  three.segments = 3;
  three.IP = 0;
  three.V1 = 0;
  three.V2 = -1;
  three.FP = -1;
  align_potentials(three);
  EXPECT_EQ(three.V1, -1);  // down
  EXPECT_EQ(three.V2, -2);  // down
  EXPECT_EQ(three.FP, -1);  // last leg up
}

TEST(FindParam, LinearSearchOverTheCount) {
  OptimizeList opt;
  opt.count = 2;
  opt.codes[0] = 8 * 0 + PK_E;
  opt.codes[1] = 8 * 2 + PK_KF;
  opt.codes[2] = 8 * 1 + PK_C;  // beyond the count
  EXPECT_EQ(find_param(opt, 0, PK_E), 0);
  EXPECT_EQ(find_param(opt, 2, PK_KF), 1);
  EXPECT_EQ(find_param(opt, 1, PK_C), -1);
  EXPECT_EQ(find_param(opt, 0, PK_KE), -1);
}

}  // namespace
}  // namespace zan
