// Where the points of each technique land in the curve arrays.
#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/sim_fixture.h"

namespace zan {
namespace {

using test::SimFixture;

std::vector<int> potentials(const SimFixture& f, int from, int count) {
  return std::vector<int>(f.epot() + from, f.epot() + from + count);
}

TEST(DoSimulLayout, DefaultCyclicVoltammogram) {
  SimFixture f;
  f.simulate();
  ASSERT_EQ(f.NP(), 1001);
  EXPECT_EQ(f.model.par.NI, 12);
  for (int k = 0; k <= 500; ++k) ASSERT_EQ(f.epot()[k], -2 * k) << k;
  for (int k = 500; k <= 1000; ++k) ASSERT_EQ(f.epot()[k], -1000 + 2 * (k - 500)) << k;
  // SI and PH come back as they were.
  EXPECT_EQ(f.model.par.SI, 2);
  EXPECT_EQ(f.model.par.PH, 30);
}

TEST(DoSimulLayout, AcquireAllQuarters) {
  SimFixture f;
  f.model.par.AM = AM_ALL;
  f.model.par.V1 = -500;
  f.simulate();
  ASSERT_EQ(f.NP(), 2004);
  EXPECT_EQ(potentials(f, 0, 10), (std::vector<int>{0, 0, 0, 0, -2, -2, -2, -2, -4, -4}));
  EXPECT_EQ(f.epot()[1000], -500);
  EXPECT_EQ(f.epot()[1003], -500);
  EXPECT_EQ(f.epot()[1004], -498);
  EXPECT_EQ(f.epot()[2003], 0);
  // Within a step the current of a reduction decays from quarter to quarter once the
  // wave is reached.
  const float* i = f.isim();
  EXPECT_GT(i[4 * 240], i[4 * 240 + 3]);
}

TEST(DoSimulLayout, SquareWavePulsesAroundTheStaircase) {
  struct Case {
    int16_t FP;
    std::vector<int> expect;
  } cases[] = {
      {-100, {0, -30, 30, -32, 28, -34, 26, -36, 24}},  // down: PH keeps its sign
      {100, {0, 30, -30, 32, -28, 34, -26, 36, -24}},   // up: the pulse is mirrored
  };
  for (const Case& c : cases) {
    SimFixture f;
    f.model.par.technique = Technique::SWV;
    f.model.par.ST = 1.0 / 60;
    f.model.par.segments = 1;
    f.model.par.FP = c.FP;
    f.simulate();
    ASSERT_EQ(f.NP(), 2 * 51 + 1);
    EXPECT_EQ(potentials(f, 0, 9), c.expect) << c.FP;
    const int last = f.NP() - 1;  // the last step at FP
    EXPECT_EQ(f.epot()[last - 1], c.FP - (c.FP < 0 ? 30 : -30));
    EXPECT_EQ(f.epot()[last], c.FP + (c.FP < 0 ? 30 : -30));
    EXPECT_EQ(f.model.par.PH, 30);
    EXPECT_EQ(f.model.par.SI, 2);
  }
}

TEST(DoSimulLayout, SquareWaveOfTwoLegsClearsTheUncountedTail) {
  SimFixture f;
  f.model.par.technique = Technique::SWV;
  f.model.par.ST = 1.0 / 60;
  f.model.par.V1 = -100;
  for (float& v : f.model.curves.isim) v = 7.0f;  // an older curve
  f.simulate();
  // NP counts 2 x 101 + 2; the run writes 3 + 2 x 100 points.
  ASSERT_EQ(f.NP(), 204);
  EXPECT_EQ(f.epot()[201], 30);  // the last pulse pair around FP 0, going up
  EXPECT_EQ(f.epot()[202], -30);
  EXPECT_NE(f.isim()[202], 7.0f);
  EXPECT_EQ(f.isim()[203], 0.0f);
  EXPECT_EQ(f.epot()[203], -30);
  EXPECT_EQ(f.isim()[204], 7.0f) << "nothing beyond NP is touched";
}

TEST(DoSimulLayout, Chronoamperometry) {
  SimFixture f;
  f.model.par.technique = Technique::CA;
  f.model.par.V1 = -1000;  // E1
  f.model.par.VD = 1.0f;   // T1
  f.simulate();
  ASSERT_EQ(f.NP(), 110);
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(f.epot()[k], 0) << k;
    EXPECT_EQ(f.isim()[k], 0.0f) << k;
  }
  for (int k = 10; k < 110; ++k) {
    ASSERT_EQ(f.epot()[k], -1000) << k;
    ASSERT_GT(f.isim()[k], 0.0f) << k;
  }
  EXPECT_GT(f.isim()[10], f.isim()[109]);

  SimFixture two;
  two.model.par.technique = Technique::CA;
  two.model.par.V1 = -1000;
  two.model.par.VD = 1.0f;
  two.model.par.V2 = 0;  // E2: back, the reduced form is oxidised again
  two.model.par.T2 = 0.5f;
  two.simulate();
  ASSERT_EQ(two.NP(), 160);
  EXPECT_EQ(two.epot()[110], 0);
  EXPECT_LT(two.isim()[110], 0.0f);
  EXPECT_EQ(two.isim()[109], f.isim()[109]);
}

TEST(DoSimulLayout, StoredCycle) {
  SimFixture one;
  one.simulate();

  SimFixture first;  // NC 2, SC 1: the second cycle is written after the first
  first.model.par.NC = 2;
  first.model.par.SC = 1;
  first.simulate();
  ASSERT_EQ(first.NP(), 2002);
  for (int k = 0; k < 1001; ++k) {
    ASSERT_EQ(first.isim()[k], one.isim()[k]) << k;
    ASSERT_EQ(first.epot()[k + 1001], one.epot()[k]) << k;
  }
  EXPECT_NE(first.isim()[1001 + 300], one.isim()[300]) << "the second cycle starts depleted";

  SimFixture second;  // NC 2, SC 2: the second cycle is written from index 1
  second.model.par.NC = 2;
  second.model.par.SC = 2;
  for (float& v : second.model.curves.isim) v = 7.0f;
  second.simulate();
  ASSERT_EQ(second.NP(), 1001);
  EXPECT_EQ(second.isim()[0], one.isim()[0]);  // first point of the first cycle
  for (int k = 0; k < 1001; ++k) {
    ASSERT_EQ(second.epot()[k + 1], one.epot()[k]) << k;
    ASSERT_EQ(second.isim()[k + 1], first.isim()[k + 1001]) << k;
  }
}

// The arrays hold MAX_POINTS + 1 entries; a canary right after them shows any write
// beyond.
struct GuardedCurves {
  SimFixture f;
  int32_t canary[64];
};

TEST(DoSimulLayout, NeverWritesPastTheArrays) {
  // NP = MAX_POINTS with SC 2: the stored cycle ends in the spare entry.
  auto spare = std::make_unique<GuardedCurves>();
  SimFixture& f = spare->f;
  for (int32_t& c : spare->canary) c = 0x5a5a5a5a;
  f.model.par.SI = 1;
  f.model.par.ST = 0.005;
  f.model.par.V1 = -2000;
  f.model.par.FP = -1;
  f.model.par.NC = 2;
  f.model.par.SC = 2;
  f.simulate();
  ASSERT_EQ(f.NP(), MAX_POINTS);
  EXPECT_EQ(f.epot()[MAX_POINTS], -1);
  EXPECT_EQ(f.epot()[MAX_POINTS - 1], -2);

  // A programme of 6001 points keeps the first 4001 and drops the rest.
  SimFixture& g = spare->f;
  g.model.par = ExperimentParameters{};
  g.model.par.SI = 1;
  g.model.par.ST = 0.005;
  g.model.par.V1 = -3000;
  g.simulate();
  EXPECT_EQ(g.epot()[MAX_POINTS], -3000 + (MAX_POINTS - 3000));
  for (int32_t c : spare->canary) ASSERT_EQ(c, 0x5a5a5a5a);
}

TEST(DoSimulLayout, OtherAcquisitionModesAndPolarography) {
  SimFixture q4;
  q4.model.par.V1 = -500;
  q4.simulate();
  // The 4/4 point of a step is the last quarter of the All run, sample for sample.
  SimFixture all;
  all.model.par.V1 = -500;
  all.model.par.AM = AM_ALL;
  all.model.par.NI = 12;  // same time step as 4/4
  all.simulate();
  ASSERT_EQ(all.model.par.NI, 12);
  for (int k = 0; k < 501; ++k) ASSERT_EQ(all.isim()[4 * k + 3], q4.isim()[k]) << k;

  // Ramp: the mean of the four quarter samples.
  SimFixture ramp;
  ramp.model.par.V1 = -500;
  ramp.model.par.AM = AM_RAMP;
  ramp.model.par.NI = 12;
  ramp.simulate();
  for (int k = 0; k < 501; ++k) {
    const float* a = all.isim() + 4 * k;
    const double mean = (double(a[0]) + a[1] + a[2] + a[3]) / 4.0;
    ASSERT_NEAR(ramp.isim()[k], mean, 1e-6 * std::fabs(mean)) << k;
  }

  SimFixture sdc;
  sdc.model.par.technique = Technique::SDC;
  sdc.model.par.segments = 1;
  sdc.model.par.FP = -1000;
  sdc.model.par.ST = 0.5;  // drop time
  sdc.simulate();
  ASSERT_EQ(sdc.NP(), 501);
  // Every drop starts fresh: far past E the current is the same limiting current.
  EXPECT_FLOAT_EQ(sdc.isim()[480], sdc.isim()[500]);
  EXPECT_GT(sdc.isim()[500], 100 * std::fabs(sdc.isim()[0]));
}

}  // namespace
}  // namespace zan
