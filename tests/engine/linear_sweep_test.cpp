// The linear sweep (AM Linear) against the theory of linear-sweep voltammetry: the
// potential moves at every time step, so the curve should meet the textbook values
// that a staircase misses by several per cent.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "tests/engine/sim_fixture.h"

namespace zan {
namespace {

using test::SimFixture;

constexpr double kFaradayOverR = 96485.332 / 8.314462618;  // K/V

// The peak of a sampled curve between points lo and hi (exclusive): the vertex of the
// parabola through the largest sample (sign +1: cathodic, -1: anodic) and its two
// neighbours, in mV and A. Sub-millivolt peak potentials need it on a 1-2 mV grid.
struct Peak {
  double E = 0;
  double i = 0;
};

Peak sampled_peak(const SimFixture& f, int lo, int hi, double sign) {
  auto at = [&](int j) { return sign * f.isim()[j]; };
  int k = lo + 1;
  for (int j = lo + 1; j < hi - 1; ++j) {
    if (at(j) > at(k)) k = j;
  }
  const double a = at(k - 1), b = at(k), c = at(k + 1);
  const double d = 0.5 * (a - c) / (a - 2 * b + c);  // offset from k, in points
  Peak p;
  p.i = sign * (b - 0.25 * (a - c) * d);
  p.E = f.epot()[k] + d * (f.epot()[k + 1] - f.epot()[k]);
  return p;
}

// A + e = B, E -500 mV, swept linearly at 0.2 V/s in steps of si mV.
std::unique_ptr<SimFixture> linear_cv(int si) {
  auto f = std::make_unique<SimFixture>();
  ExperimentParameters& p = f->model.par;
  p.AM = AM_LINEAR;
  p.SI = static_cast<int16_t>(si);
  p.SR = 0.2;
  p.ST = si / (p.SR * 1000);
  return f;
}

// The cathodic peak of the forward leg and the anodic peak of the reverse leg of a
// two-leg CV.
void cv_peaks(const SimFixture& f, Peak& cathodic, Peak& anodic) {
  const int half = (f.NP() - 1) / 2;
  cathodic = sampled_peak(f, 0, half, 1);
  anodic = sampled_peak(f, half, f.NP(), -1);
}

TEST(LinearSweep, KeepsThePointsOfTheStaircase) {
  // The same potentials, the same count; only the currents differ.
  SimFixture staircase;
  staircase.simulate();
  auto linear = linear_cv(2);
  linear->model.par.ST = 0.01;
  linear->simulate();
  ASSERT_EQ(linear->NP(), staircase.NP());
  EXPECT_EQ(linear->model.par.NI, staircase.model.par.NI);  // the NI rule of AM 4/4
  for (int k = 0; k < staircase.NP(); ++k) ASSERT_EQ(linear->epot()[k], staircase.epot()[k]) << k;
  EXPECT_EQ(linear->isim()[0], staircase.isim()[0]);  // the same hold at IP before the sweep
  EXPECT_NE(linear->isim()[500], staircase.isim()[500]);
}

TEST(LinearSweep, ReversiblePeakIsRandlesSevcikAndDEpThatOfTheLinearSweep) {
  // Randles-Sevcik (Bard & Faulkner, Electrochemical Methods, eq. 6.2.19):
  //   ip = 0.4463 n F A C sqrt(n F v D / (R T)).
  // The reversible peak separation of a linear sweep falls with the distance of the
  // switch from E0 towards 2.22 RT/nF = 57.0 mV (Nicholson and Shain, Anal. Chem. 36
  // (1964) 706); switched 500 mV past E0 it is 57.4 mV.
  for (int si : {1, 2}) {
    SCOPED_TRACE(si);
    auto f = linear_cv(si);
    f->simulate();
    Peak c, a;
    cv_peaks(*f, c, a);
    const double rs = test::randles_sevcik(0.01, 1.0, 1e-5, 0.2, 298.15);
    EXPECT_NEAR(c.i, rs, 0.002 * rs);
    EXPECT_NEAR(a.E - c.E, 57.4, 0.3);
    // The reversible cathodic peak lies 1.109 RT/F past E1/2 (28.5 mV at 25 C).
    EXPECT_NEAR(c.E, -500 - 1.109 * 298.15 / kFaradayOverR * 1000, 0.3);
  }
}

TEST(LinearSweep, QuasiReversibleSeparationFollowsNicholsonsTable) {
  // Nicholson, Anal. Chem. 37 (1965) 1351, Table I (alpha 0.5, 25 C): n DEp in whole mV
  // against psi = (D_O/D_R)^(alpha/2) k0 / sqrt(pi D_O n F v / (R T)), here with the
  // switch 140 mV past E0. The table's entries lie 0.4 to 1.5 mV above the converged
  // curve (an independent Crank-Nicolson solution of the same problem agrees with
  // this one to 0.01 mV); these three lie within 0.6 mV of it.
  struct Entry {
    double psi;
    double dEp;  // mV
  };
  const Entry table[] = {{7, 63}, {2, 72}, {0.35, 121}};
  const double a = 0.2 * kFaradayOverR / 298.15;  // n F v / (R T), 1/s
  for (const Entry& e : table) {
    SCOPED_TRACE(e.psi);
    auto f = linear_cv(1);
    f->model.par.V1 = -640;  // 140 mV past E0
    f->model.mech.redox[0].Ke = e.psi * std::sqrt(M_PI * 1e-5 * a);
    f->simulate();
    Peak c, an;
    cv_peaks(*f, c, an);
    EXPECT_NEAR(an.E - c.E, e.dEp, 1.0);
  }
}

TEST(LinearSweep, FollowingReactionShiftsThePeakByHalfTheNernstSlopePerDecade) {
  // E followed by an irreversible first-order reaction B -> C (k), kinetic zone
  // (lambda = k R T / (n F v) >> 1; Nicholson and Shain 1964, case VI):
  //   Ep = E1/2 - (R T / n F) (0.780 - ln(lambda) / 2),
  // so the peak moves positive by 2.303 R T / (2 n F) = 29.6 mV per decade of k.
  // lambda is 128 and 1285 here.
  double ep[2];
  const double kf[2] = {1e3, 1e4};
  for (int n = 0; n < 2; ++n) {
    auto f = linear_cv(1);
    Mechanism& m = f->model.mech;
    m.nspecies = 3;
    m.D[2] = 1e-5f;
    m.nchem = 1;
    m.chem[0] = ChemicalReaction{2, 0, 3, 0, kf[n], 0};
    ExperimentParameters& p = f->model.par;
    p.AP = ChemApprox::Exact;
    p.IP = -200;
    p.V1 = POTENTIAL_PASS;
    p.segments = 1;
    p.FP = -600;
    f->simulate();
    ep[n] = sampled_peak(*f, 0, f->NP(), 1).E;
    const double lambda = kf[n] * 298.15 / (kFaradayOverR * 0.2);
    const double line = -500 - 298.15 / kFaradayOverR * 1000 * (0.780 - std::log(lambda) / 2);
    EXPECT_NEAR(ep[n], line, 0.5) << kf[n];
  }
  const double slope = std::log(10.0) * 298.15 / (2 * kFaradayOverR) * 1000;
  EXPECT_NEAR(slope, 29.6, 0.05);
  EXPECT_NEAR(ep[1] - ep[0], slope, 0.5);
}

TEST(LinearSweep, ChargesTheDoubleLayerWithCdlTimesTheScanRate) {
  // Far from E0 only the double layer takes current: a linear sweep at v charges it
  // with Cdl v once RU Cdl has passed, i = Cdl v (1 - e^(-t / RU Cdl)). 10 uF behind
  // 1 kOhm (10 ms) at 0.2 V/s: 2 uA, cathodic positive on the way down. A staircase
  // of steps dE every T gives at the end of each step what is left of all the steps
  // before, (dE / RU) e^(-T/RU Cdl) / (1 - e^(-T/RU Cdl)): 1.16 uA here.
  for (int16_t am : {AM_LINEAR, int16_t{4}}) {
    SCOPED_TRACE(am);
    auto f = linear_cv(2);
    ExperimentParameters& p = f->model.par;
    p.AM = am;
    p.NI = 120;  // a time step of 1/120 of RU Cdl
    p.V1 = -400;
    p.IR = IrMode::DoubleLayer;
    p.RU = 1e6f;  // 1 kOhm
    p.DL = 1e-5f;
    f->model.mode = FileKind::Mechanism;  // the charging current of a simulation
    f->simulate();
    const double cdl_v = 1e-5 * 0.2;
    const double faradaic = 1e-3 * cdl_v;  // at -200 mV, 300 mV before E0: below this
    if (am == AM_LINEAR) {
      EXPECT_NEAR(f->isim()[100], cdl_v, 0.005 * cdl_v + faradaic);
      EXPECT_NEAR(f->isim()[300], -cdl_v, 0.005 * cdl_v + faradaic);  // -200 mV on the way up
    } else {
      const double decay = std::exp(-1.0);
      EXPECT_NEAR(f->isim()[100], 2e-6 * decay / (1 - decay), 0.01 * cdl_v + faradaic);
    }
  }
}

TEST(LinearSweep, CouplesInAChainGiveTheReversiblePeakOfTheFirst) {
  // A + e = B at -300 mV, B + e = C at -800 mV: the couples share B, so the rates are
  // computed at every time step's potential. The first peak is that of A alone.
  auto f = linear_cv(1);
  Mechanism& m = f->model.mech;
  m.nspecies = 3;
  m.D[2] = 1e-5f;
  m.nredox = 2;
  m.redox[0] = RedoxCouple{1, 2, 1, -300, 1e4, 0.5};
  m.redox[1] = RedoxCouple{2, 3, 1, -800, 1e4, 0.5};
  f->model.par.segments = 1;
  f->model.par.V1 = POTENTIAL_PASS;
  f->model.par.FP = -600;
  f->simulate();
  const Peak c = sampled_peak(*f, 0, f->NP(), 1);
  const double rs = test::randles_sevcik(0.01, 1.0, 1e-5, 0.2, 298.15);
  EXPECT_NEAR(c.i, rs, 0.002 * rs);
  EXPECT_NEAR(c.E, -300 - 1.109 * 298.15 / kFaradayOverR * 1000, 0.3);
}

}  // namespace
}  // namespace zan
