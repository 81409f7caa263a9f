// The simulated curves against the closed-form results of electrochemistry.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/sim_fixture.h"

namespace zan {
namespace {

using test::SimFixture;

TEST(Voltammetry, ReversiblePeakFollowsRandlesSevcik) {
  SimFixture f;
  ExperimentParameters& p = f.model.par;
  p.SI = 1;
  p.SR = 0.2;
  p.ST = p.SI / (p.SR * 1000);  // 5 ms per 1 mV step
  p.AM = 1;                     // sampled at the first quarter of each step
  f.simulate();
  ASSERT_EQ(f.NP(), 2001);
  EXPECT_EQ(p.NI, 36);
  int peak = 0;
  for (int k = 1; k <= 1000; ++k) {
    if (f.isim()[k] > f.isim()[peak]) peak = k;
  }
  const double expect = test::randles_sevcik(0.01, 1.0, 1e-5, 0.2, 298.15);
  EXPECT_NEAR(expect, 3.80e-6, 0.01e-6);
  EXPECT_NEAR(f.isim()[peak], expect, 0.03 * expect);
  // The reversible peak lies 1.109 RT/F = 28.5 mV past E.
  EXPECT_NEAR(f.epot()[peak], -528.5, 2.0);
  // The reverse sweep gives the anodic peak near E + 28.5 mV.
  int anodic = 1001;
  for (int k = 1001; k < 2001; ++k) {
    if (f.isim()[k] < f.isim()[anodic]) anodic = k;
  }
  EXPECT_NEAR(f.epot()[anodic], -471.5, 3.0);
  EXPECT_LT(f.isim()[anodic], 0.0f);
}

TEST(Voltammetry, DefaultStaircaseSamplesBelowTheLinearSweep) {
  SimFixture f;
  f.simulate();
  int peak = 0;
  for (int k = 1; k <= 500; ++k) {
    if (f.isim()[k] > f.isim()[peak]) peak = k;
  }
  // Sampled at the end of each 2 mV step the peak is some 9 % below Randles-Sevcik.
  const double rs = test::randles_sevcik(0.01, 1.0, 1e-5, 0.2, 298.15);
  EXPECT_GT(f.isim()[peak], 0.87 * rs);
  EXPECT_LT(f.isim()[peak], 0.95 * rs);
}

TEST(Voltammetry, PotentialStepFollowsCottrell) {
  SimFixture f;
  ExperimentParameters& p = f.model.par;
  p.technique = Technique::CA;
  p.IP = 0;
  p.V1 = -1000;  // E1, far past E: the surface concentration of A is 0
  p.VD = 1.0f;   // T1
  f.simulate();
  ASSERT_EQ(f.NP(), 110);
  // i = n F A C sqrt(D / (pi t)); point 10 + m is taken (m + 1) ST after the step.
  const double F = 96485.332;
  auto cottrell = [&](double t) { return F * 0.01 * 1e-6 * std::sqrt(1e-5 / (M_PI * t)); };
  EXPECT_NEAR(cottrell(0.1), 5.44e-6, 0.01e-6);
  EXPECT_NEAR(cottrell(1.0), 1.72e-6, 0.01e-6);
  for (int m = 4; m < 100; ++m) {
    const double t = (m + 1) * p.ST;
    ASSERT_NEAR(f.isim()[10 + m], cottrell(t), 0.02 * cottrell(t)) << "t = " << t;
  }
}

TEST(Voltammetry, CatalyticRegenerationRaisesAPlateau) {
  // EC': B -> A at 1000 1/s turns the peak into a plateau of n F A C sqrt(D k).
  SimFixture f;
  Mechanism& m = f.model.mech;
  m.nchem = 1;
  m.chem[0] = ChemicalReaction{2, 0, 1, 0, 1000.0, 0};
  f.model.par.AP = ChemApprox::Exact;
  f.simulate();
  EXPECT_EQ(f.model.par.NI, 32);
  const double plateau = 96485.332 * 0.01 * 1e-6 * std::sqrt(1e-5 * 1000.0);
  EXPECT_NEAR(f.isim()[500], plateau, 0.03 * plateau);  // at -1000 mV
  EXPECT_NEAR(f.isim()[400], plateau, 0.03 * plateau);  // at -800 mV

  // Fast chemistry treats only the reaction layer and gives the same curve closely.
  SimFixture fast;
  fast.model.mech = m;
  fast.model.par.AP = ChemApprox::Fast;
  fast.simulate();
  for (int k = 0; k < 1001; k += 50) {
    EXPECT_NEAR(fast.isim()[k], f.isim()[k], 1e-3 * plateau) << k;
  }
}

}  // namespace
}  // namespace zan
