// Resampling onto the staircase: a synthetic triangular scan whose current is a
// different straight line on each branch comes back exactly at every staircase point;
// nothing is taken across the vertex and nothing beyond the rows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "import/import_curve.h"
#include "import/resample.h"

namespace zan {
namespace {

// Down from 0.3 mV past -100 mV to -100.5 mV, then up to +0.4 mV, in 3.3 mV rows; the
// current jumps by 1 uA at the vertex (the up branch is another line), so a point
// taken across the vertex would be off by a good part of a microampere.
struct Triangle {
  MeasuredCurve curve;
  static double down(double e) { return 2e-6 - 3e-5 * e; }
  static double up(double e) { return 3e-6 + 1e-5 * e; }
  Triangle() {
    curve.format = DataFormat::CSV;
    double e = 0.0003;
    for (; e > -0.1005; e -= 0.0033) add(e, down(e));
    add(-0.1005, down(-0.1005));
    for (e = -0.1005 + 0.0033; e < 0.0004; e += 0.0033) add(e, up(e));
    add(0.0004, up(0.0004));
  }
  void add(double e, double i) {
    curve.E.push_back(e);
    curve.I.push_back(-i);  // oxidations positive, as instruments write
    curve.t.push_back(0.033 * static_cast<double>(curve.t.size()));
    curve.cycle.push_back(1);
  }
};

TEST(ImportResampling, StraightLinePerBranchComesBackAtEveryStaircasePoint) {
  Triangle tri;
  const ImportedCurve im = import_curve(tri.curve, {}, ExperimentParameters(), "tri.csv");
  const ExperimentParameters& p = im.par;
  // SI 3 mV (the rows' 3.3 mV rounded); IP 0.3 mV rounded inward (down) to 0; the
  // vertex -100.5 mV rounded inward to -100, on the grid from IP -99; FP 0.4 mV
  // rounded inward (it is reached going up) to 0, on the grid from V1 0.
  EXPECT_EQ(p.SI, 3);
  EXPECT_EQ(p.IP, 0);
  EXPECT_EQ(p.V1, -99);
  EXPECT_EQ(p.FP, 0);
  EXPECT_EQ(p.NP, 67);
  // Rows 3.3 mV and 33 ms apart; the vertex and the last row lie closer.
  EXPECT_NEAR(p.SR, 0.1, 0.001);
  ASSERT_EQ(im.iexp.size(), 67u);
  for (int i = 0; i < 67; ++i) {
    const bool on_down = i <= 33;
    const int mv = on_down ? -3 * i : -99 + 3 * (i - 33);
    EXPECT_EQ(im.epot[i], mv);
    const double want = on_down ? Triangle::down(mv / 1000.0) : Triangle::up(mv / 1000.0);
    EXPECT_NEAR(im.iexp[i], want, 1e-6 * std::fabs(want)) << i;
  }
}

TEST(ImportResampling, TargetBeyondTheRowsIsNotExtrapolated) {
  const std::vector<double> E = {0.0, -0.01, -0.02, -0.03};
  const std::vector<double> I = {1, 2, 3, 4};
  std::vector<double> out;
  // The first two lie inside; the third beyond the last row.
  EXPECT_EQ(resample_branch(E.data(), I.data(), E.size(), {-0.005, -0.03, -0.031}, out), 2u);
  EXPECT_DOUBLE_EQ(out[0], 1.5);
  EXPECT_DOUBLE_EQ(out[1], 4);
  EXPECT_TRUE(std::isnan(out[2]));
  // Before the first row too.
  EXPECT_EQ(resample_branch(E.data(), I.data(), E.size(), {0.001}, out), 0u);
  // In time: outside the measured span.
  const std::vector<double> t = {0.1, 0.2, 0.3};
  EXPECT_EQ(resample_time(t.data(), I.data(), t.size(), {0.15, 0.35}, out), 1u);
}

TEST(ImportResampling, NoiseSmallerThanTheHysteresisTurnsNothing) {
  // Down 0 -> -50 mV and up again in 1 mV rows, each row 0.7 mV off to alternate
  // sides: the potential goes back by 0.4 mV every other row.
  std::vector<double> E;
  for (int i = 0; i <= 50; ++i) E.push_back((-i + (i % 2 ? 0.7 : -0.7)) / 1000);
  for (int i = 49; i >= 0; --i) E.push_back((-i + (i % 2 ? 0.7 : -0.7)) / 1000);
  const std::vector<size_t> turns = turning_points(E.data(), E.size(), 0.0025);
  ASSERT_EQ(turns.size(), 1u);
  EXPECT_EQ(turns[0], 50u);
  // With no hysteresis every zigzag is a turn.
  EXPECT_GT(turning_points(E.data(), E.size(), 0.0).size(), 90u);
}

TEST(ImportResampling, FineDataAreResampledAtACoarserStepUntilTheyFit) {
  // 0 -> -3000 -> 0 mV in 0.5 mV rows: 1 mV would give 6001 points, so SI is raised
  // to 2 mV (3001 points); rows finer than 1 mV are a linear sweep, simulated as one.
  MeasuredCurve c;
  auto add = [&](double mv) {
    c.E.push_back(mv / 1000);
    c.I.push_back(mv * 1e-9);
    c.cycle.push_back(1);
  };
  for (int k = 0; k <= 6000; ++k) add(-0.5 * k);
  for (int k = 5999; k >= 0; --k) add(-0.5 * k);
  const ImportedCurve im = import_curve(c, {}, ExperimentParameters(), "fine.csv");
  EXPECT_EQ(im.par.SI, 2);
  EXPECT_EQ(im.par.NP, 3001);
  EXPECT_EQ(im.par.AM, AM_LINEAR);
  bool said = false;
  for (const std::string& line : im.report)
    said = said || line == "AM  Linear      rows 0.5 mV apart, finer than 1 mV: a linear sweep";
  EXPECT_TRUE(said);
  EXPECT_EQ(im.iexp.size(), 3001u);
  EXPECT_FLOAT_EQ(im.iexp[1500], 3000e-9f);  // -3000 mV, sign turned
}

TEST(ImportResampling, UnmarkedCyclesAreToldApartWhereTheScanComesBack) {
  // Three cycles of 0 -> -40 -> +40 -> 0 mV in 2 mV rows, no cycle column: each cycle
  // has three legs and ends where it passes its start going down again.
  MeasuredCurve c;
  auto add = [&](int mv, int cycle) {
    c.E.push_back(mv / 1000.0);
    c.I.push_back(cycle * 1e-6 + mv * 1e-9);
    c.t.push_back(0.02 * static_cast<double>(c.t.size()));
    c.cycle.push_back(1);
  };
  for (int k = 1; k <= 3; ++k) {
    for (int e = k == 1 ? 0 : -2; e > -40; e -= 2) add(e, k);
    for (int e = -40; e < 40; e += 2) add(e, k);
    for (int e = 40; e >= 0; e -= 2) add(e, k);
  }
  ImportOptions o;
  o.cycle = 2;
  const ImportedCurve im = import_curve(c, o, ExperimentParameters(), "three.csv");
  EXPECT_EQ(im.cycles, 3);
  EXPECT_EQ(im.par.segments, 3);
  EXPECT_EQ(im.par.IP, 0);
  EXPECT_EQ(im.par.V1, -40);
  EXPECT_EQ(im.par.V2, 40);
  EXPECT_EQ(im.par.FP, 0);
  EXPECT_EQ(im.par.NC, 2);
  // Point 2 is the stored cycle's first step (-2 mV) of cycle 2.
  EXPECT_EQ(im.epot[2], -2);
  EXPECT_NEAR(im.iexp[2], -(2e-6 - 2e-9), 1e-12);
}

TEST(ImportResampling, FirstPointComesFromTheFirstCyclesFirstLegOnly) {
  // Cycle 1 starts at -20 mV on its way down (the run began mid-scan) and only its
  // up leg passes 0 mV; cycle 2 runs 0 -> -40 -> +40 -> 0 mV. Point 0 of the stored
  // cycle 2 cannot come from cycle 1's first leg, and is not taken from its up leg
  // (a current of another branch): it is the stored cycle's own start.
  MeasuredCurve c;
  c.cycle_marked = true;
  auto add = [&](int mv, int cycle, double i) {
    c.E.push_back(mv / 1000.0);
    c.I.push_back(i);
    c.t.push_back(0.02 * static_cast<double>(c.t.size()));
    c.cycle.push_back(cycle);
  };
  for (int e = -20; e > -40; e -= 2) add(e, 1, 1e-6);
  for (int e = -40; e < 40; e += 2) add(e, 1, 2e-6);  // the up leg: 2 uA
  for (int e = 40; e >= 0; e -= 2) add(e, 1, 3e-6);
  for (int e = -2; e > -40; e -= 2) add(e, 2, 4e-6);
  for (int e = -40; e < 40; e += 2) add(e, 2, 5e-6);
  for (int e = 40; e >= 0; e -= 2) add(e, 2, 6e-6);
  const ImportedCurve im = import_curve(c, {}, ExperimentParameters(), "mid.csv");
  ASSERT_EQ(im.cycle, 2);
  ASSERT_EQ(im.par.IP, 0);
  EXPECT_EQ(im.iexp[0], im.iexp[1]);
  EXPECT_NE(im.iexp[0], -2e-6f);
}

}  // namespace
}  // namespace zan
