#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "analysis/analysis.h"
#include "analysis/peak_analysis.h"
#include "model/model.h"
#include "tests/one_couple.h"

namespace zan {
namespace {

TEST(ParabolaPeak, SymmetricPeakGivesItsMiddlePointAndEndsAreKept) {
  CurveBuffers c;
  c.epot[0] = -10;
  c.epot[1] = -12;
  c.epot[2] = -14;
  c.isim[0] = 1e-6f;
  c.isim[1] = 2e-6f;
  c.isim[2] = 1e-6f;
  PeakPoint p = parabola_peak(c, 3, Technique::CV, 1);
  EXPECT_NEAR(p.E, -12, 1e-4);
  EXPECT_NEAR(p.i, 2e-6, 1e-12);
  // An extreme at the first point has no left neighbour: the point itself.
  p = parabola_peak(c, 3, Technique::CV, 0);
  EXPECT_EQ(p.E, -10);
  EXPECT_EQ(p.i, 1e-6f);
}

TEST(CoupleColumns, HeadersAndRulesHaveTheWidthOfTheirValues) {
  for (Technique t : {Technique::CV, Technique::SWV, Technique::SDC}) {
    ExperimentParameters p;
    p.technique = t;
    p.NP = 400;
    CurveBuffers c;
    for (int j = 0; j < 400; ++j) {
      c.epot[j] = static_cast<int16_t>(-j);
      c.isim[j] = static_cast<float>(std::sin(j * 0.01) * 1e-6);
    }
    EXPECT_EQ(couple_header(t, 0).size(), couple_rule(t).size());
    EXPECT_FALSE(couple_values(c, p, 1, 0).empty()) << static_cast<int>(t);
  }
  EXPECT_EQ(couple_header(Technique::CV, 1), " Epc [ 2]          ipc      Epa          ipa       E\xAB    DEp");
  EXPECT_EQ(couple_header(Technique::CA, 0), "Nothing to do in CA mode!");
  ExperimentParameters ca;
  ca.technique = Technique::CA;
  CurveBuffers c;
  EXPECT_EQ(couple_values(c, ca, 2, 0), "");
}

TEST(CoupleValues, CvWindowsSplitForwardAndReverse) {
  // 1001 points: a cathodic peak at point 300 (forward window 0..499) and an anodic
  // one at point 700 (reverse window 500..1000).
  ExperimentParameters p;
  p.NP = 1001;
  CurveBuffers c;
  for (int j = 0; j < 1001; ++j) {
    c.epot[j] = static_cast<int16_t>(j <= 500 ? -2 * j : -2000 + 2 * j);
    c.isim[j] = static_cast<float>(1e-6 * std::exp(-0.01 * (j - 300) * (j - 300)) -
                                   5e-7 * std::exp(-0.01 * (j - 700) * (j - 700)));
  }
  char expect[128];
  std::snprintf(expect, sizeof expect, " %8.2f %12.5E %8.2f %12.5E %8.2f %6.2f", -600.0, 1e-6, -600.0, -5e-7,
                -600.0, 0.0);
  EXPECT_EQ(couple_values(c, p, 1, 0), expect);
}

// A stored later cycle: point 0 holds the first cycle's start (here a charging spike
// larger than the peak) and is no part of the analysis; the peaks are those of the
// curve from point 1.
TEST(CoupleValues, PointZeroOfALaterCycleIsNotAPeak) {
  ExperimentParameters p;
  p.NP = 1001;
  p.NC = 2;
  p.SC = 2;
  CurveBuffers c;
  for (int j = 0; j < 1001; ++j) {
    c.epot[j] = static_cast<int16_t>(j <= 500 ? -2 * j : -2000 + 2 * j);
    c.isim[j] = static_cast<float>(1e-6 * std::exp(-0.01 * (j - 300) * (j - 300)) -
                                   5e-7 * std::exp(-0.01 * (j - 700) * (j - 700)));
  }
  char expect[128];
  std::snprintf(expect, sizeof expect, " %8.2f %12.5E %8.2f %12.5E %8.2f %6.2f", -600.0, 1e-6, -600.0, -5e-7,
                -600.0, 0.0);
  c.isim[0] = 3e-4f;
  EXPECT_EQ(couple_values(c, p, 1, 0), expect);
  // One cycle: the same spike is a measurement and is the cathodic peak.
  p.NC = 1;
  EXPECT_NE(couple_values(c, p, 1, 0), expect);
}

TEST(CoupleValues, SdcLogAnalysisRecoversHalfWavePotentialAndSlope) {
  // i = imax / (1 + 10^((E - E0)/S)) on a falling potential scan: the current rises
  // with the point index from 0 to imax.
  const double imax = 4e-6, e0 = -500, s = 59.16;
  ExperimentParameters p;
  p.technique = Technique::SDC;
  p.NP = 501;
  CurveBuffers c;
  c.isim[0] = 0;
  c.epot[0] = 0;
  for (int j = 1; j < 500; ++j) {
    // The scan passes e0 at j = 250, where the current is half of imax. Solving the formula gives
    // log10(imax/i - 1) = (E - e0)/s, a straight line with zero at e0 and slope s.
    c.epot[j] = static_cast<int16_t>(-2 * j);
    c.isim[j] = static_cast<float>(imax / (1 + std::pow(10.0, (c.epot[j] - e0) / s)));
  }
  c.epot[500] = -1000;
  // The last point is set to exactly imax, the limiting current expected back.
  c.isim[500] = static_cast<float>(imax);
  std::string v = couple_values(c, p, 1, 0);
  double half, il, slope;
  ASSERT_EQ(std::sscanf(v.c_str(), "%lf %lf %lf", &half, &il, &slope), 3) << v;
  EXPECT_NEAR(half, e0, 0.05);
  EXPECT_NEAR(slope, s, 0.1);
  EXPECT_NEAR(il, imax, 1e-12);
}

// A window without a peak gets the report's "no peak" text over the whole width of
// the couple's columns (the next couple's columns stay under their headers); a width
// that a flank never falling to half height leaves undefined is a dash. Never "nan".
TEST(CoupleValues, AWindowWithoutAPeakSaysSoInsteadOfNan) {
  struct Case {
    const char* what;
    Technique t;
    int np;
    int nredox;
    int couple;
    double (*current)(int j);
    std::string expected;  // empty: the group has numbers, a dash where it says
  };
  const auto pad = [](Technique t) {
    std::string s = " no peak";
    s.resize(couple_rule(t).size(), ' ');
    return s;
  };
  const Case cases[] = {
      // One point: the forward window of a CV is empty (the V1 0 of a programme that
      // does not move).
      {"CV of one point", Technique::CV, 1, 1, 0, [](int) { return 4e-14; }, pad(Technique::CV)},
      // Three points over two couples: couple 1's forward window [0, 0) is empty.
      {"CV of three points, two couples", Technique::CV, 3, 2, 0, [](int j) { return 1e-6 * j; },
       pad(Technique::CV)},
      // Two points: the SWV window holds no pair.
      {"SWV of two points", Technique::SWV, 2, 1, 0, [](int) { return 1e-6; }, pad(Technique::SWV)},
      // A flat wave has no half-wave potential.
      {"flat SDC", Technique::SDC, 200, 1, 0, [](int) { return 2e-6; }, pad(Technique::SDC)},
      // A net current that rises to the end of the curve: a peak at the end, with no
      // right flank that falls to half height.
      {"SWV rising to its end", Technique::SWV, 201, 1, 0, [](int j) { return j % 2 == 1 ? 1e-8 * j : 0.0; }, ""},
  };
  for (const Case& c : cases) {
    ExperimentParameters p;
    p.technique = c.t;
    p.NP = static_cast<int16_t>(c.np);
    p.ST = 0.01;
    CurveBuffers b;
    for (int j = 0; j < c.np; ++j) {
      b.epot[j] = static_cast<int16_t>(-j);
      b.isim[j] = static_cast<float>(c.current(j));
    }
    const std::string v = couple_values(b, p, c.nredox, c.couple);
    EXPECT_EQ(v.find("nan"), std::string::npos) << c.what << ": " << v;
    EXPECT_EQ(v.find("NAN"), std::string::npos) << c.what << ": " << v;
    EXPECT_EQ(v.size(), couple_rule(c.t).size()) << c.what << ": " << v;
    if (!c.expected.empty()) {
      EXPECT_EQ(v, c.expected) << c.what;
    } else {
      // " Esu isu W½ St": the width is a dash at the right of its 6 columns.
      EXPECT_EQ(v.substr(1 + 8 + 1 + 12, 7), "      -") << c.what << ": " << v;
    }
  }
}

TEST(AnalysisEntries, DimensionlessRateKeywords) {
  Model m;
  test::one_couple(m, 1.0);
  m.mech.nchem = 1;
  m.mech.chem[0] = ChemicalReaction{2, 0, 1, 0, 3.0, 1.0};
  m.par.ST = 0.01;
  m.analysis[0] = AnalysisEntry{12, 0, 0.0, 0, 0, 0};  // KtE: log10(Ke sqrt(ST)/sqrt(D))
  apply_analysis_entry(m, 0);
  EXPECT_NEAR(m.mech.redox[0].Ke, std::sqrt(1e-5) / std::sqrt(m.par.ST), 1e-9);
  m.analysis[0] = AnalysisEntry{14, 0, 2.0, 0, 0, 0};  // KtC: (Kf + Kb) ST = 100
  apply_analysis_entry(m, 0);
  EXPECT_NEAR((m.mech.chem[0].Kf + m.mech.chem[0].Kb) * m.par.ST, 100, 1e-9);
  EXPECT_NEAR(m.mech.chem[0].Kf / m.mech.chem[0].Kb, 3.0, 1e-12);
  m.analysis[0] = AnalysisEntry{7, 0, -350.7, 0, 0, 0};  // E in mV, truncated
  apply_analysis_entry(m, 0);
  EXPECT_EQ(m.mech.redox[0].E, -350);
}

}  // namespace
}  // namespace zan
