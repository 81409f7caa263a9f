// The per-time-step physics: electrode boundary, diffusion, homogeneous chemistry.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/box_transport.h"
#include "engine/electrode.h"
#include "engine/init_simul.h"
#include "tests/engine/sim_fixture.h"

namespace zan {
namespace {

using test::SimFixture;

// ---- Diffusion ------------------------------------------------------------------

TEST(DiffuseBoxes, UniformProfileWithoutFluxStaysUnchanged) {
  SimFixture f;
  f.model.conc[1] = 0.25;
  SimRun& run = f.set_up();
  diffuse_boxes(run);
  for (int k = 0; k <= f.state.NS; ++k) {
    ASSERT_EQ(f.state.profiles[0][k], 1.0) << k;
    ASSERT_EQ(f.state.profiles[1][k], 0.25) << k;
  }
}

TEST(DiffuseBoxes, SingleFilledBox) {
  SimFixture f;
  SimRun& run = f.set_up();
  for (int k = 0; k <= f.state.NS; ++k) f.state.profiles[0][k] = 0;
  f.state.profiles[0][0] = 1;
  diffuse_boxes(run);
  const double lambda = 0.45f;  // Dnorm as the 32-bit value it is stored in
  EXPECT_EQ(f.state.profiles[0][0], 1 - lambda * 0.943874312682);
  EXPECT_EQ(f.state.profiles[0][1], lambda * 0.840896415254);
  for (int k = 2; k <= f.state.NS; ++k) EXPECT_EQ(f.state.profiles[0][k], 0.0) << k;
}

TEST(DiffuseBoxes, ConservesMaterialButForTheOuterBox) {
  SimFixture f;
  SimRun& run = f.set_up();
  const int NS = f.state.NS;
  double* c = f.state.profiles[0];
  for (int k = 0; k <= NS; ++k) c[k] = 0.5 + 0.4 * std::sin(0.7 * k) + 0.01 * k;
  auto weighted = [&] {
    double sum = 0;
    for (int k = 0; k < NS; ++k) sum += std::pow(2.0, k / 6.0) * c[k];
    return sum;
  };
  const double before = weighted();
  const double exchange = 0.45f * std::pow(2.0, -(2.0 * NS - 1) / 12.0) * (c[NS] - c[NS - 1]);
  const double outer = c[NS];
  diffuse_boxes(run);
  EXPECT_NEAR(weighted() - before, exchange, 1e-12);
  EXPECT_EQ(c[NS], outer);

  // What the electrode takes out of box 0 leaves the sum as well.
  const double again = weighted();
  f.state.flux[0] = 0.125;
  const double exchange2 = 0.45f * std::pow(2.0, -(2.0 * NS - 1) / 12.0) * (c[NS] - c[NS - 1]);
  diffuse_boxes(run);
  EXPECT_NEAR(weighted() - again, exchange2 - 0.125, 1e-12);
}

// ---- Electrode ------------------------------------------------------------------

constexpr double kG = 2.05946309436;

TEST(ElectrodeCurrent, OneCoupleAtItsFormalPotential) {
  SimFixture f;
  SimRun& run = f.set_up();
  f.state.profiles[0][0] = 0.8;
  f.state.profiles[1][0] = 0.3;
  const double ke = f.state.box.redox[0].Ke;
  const double g = 0.45f * kG;
  const double x = ke * (0.8 - 0.3) / (1 + ke / g + ke / g);
  const double i = electrode_current(-500.0f, run);
  EXPECT_NEAR(f.state.flux[0], x, 1e-15);
  EXPECT_NEAR(f.state.flux[1], -x, 1e-15);
  EXPECT_NEAR(i, f.state.iscale * x, 1e-20);
  EXPECT_GT(i, 0);  // a reduction is a positive current
}

TEST(ElectrodeCurrent, FarFromTheFormalPotentialDiffusionLimits) {
  SimFixture f;
  f.model.mech.D[1] = 5e-6f;
  SimRun& run = f.set_up();
  f.state.profiles[0][0] = 0.7;
  f.state.profiles[1][0] = 0.2;
  electrode_current(-1500.0f, run);  // 1 V negative of E: all Ox that arrives is reduced
  EXPECT_NEAR(f.state.flux[0], 0.45f * kG * 0.7, 1e-9);
  electrode_current(500.0f, run);  // 1 V positive: all Red is oxidised
  EXPECT_NEAR(f.state.flux[1], 0.225f * kG * 0.2, 1e-9);
  EXPECT_NEAR(f.state.flux[0], -0.225f * kG * 0.2, 1e-9);
}

TEST(ElectrodeCurrent, ElectronsWeighTheCurrentOnly) {
  SimFixture one, two;
  two.model.mech.redox[0].n = 2;
  two.model.mech.redox[0].E = -500;
  SimRun& r1 = one.set_up();
  SimRun& r2 = two.set_up();
  // At the formal potential eta is 0 whatever n is, so the amounts are the same.
  const double i1 = electrode_current(-500.0f, r1);
  const double i2 = electrode_current(-500.0f, r2);
  EXPECT_EQ(one.state.flux[0], two.state.flux[0]);
  EXPECT_DOUBLE_EQ(i2, 2 * i1);
}

TEST(ElectrodeCurrent, EmptyCoupleGivesNothing) {
  SimFixture f;
  f.model.mech.nspecies = 3;
  f.model.mech.D[2] = 1e-5f;
  f.model.conc[0] = 0;
  f.model.conc[2] = 1;  // only an inert species carries concentration
  SimRun& run = f.set_up();
  EXPECT_EQ(electrode_current(-900.0f, run), 0.0);
  EXPECT_EQ(f.state.flux[0], 0.0);
}

// Two couples A + e <=> B, B + e <=> C. Listed in that order they share B and are solved
// together; listed the other way round they are not neighbours in the chain.
struct TwoCouples {
  SimFixture f;
  double A = 0.9, B = 0.4, C = 0.1;
  /// The box-0 concentrations A, B, C after the set-up.
  SimRun& set_up() {
    SimRun& run = f.set_up();
    f.state.profiles[0][0] = A;
    f.state.profiles[1][0] = B;
    f.state.profiles[2][0] = C;
    return run;
  }
  explicit TwoCouples(bool chain_order) {
    Mechanism& m = f.model.mech;
    m.nspecies = 3;
    m.nredox = 2;
    m.D[1] = 6e-6f;
    m.D[2] = 8e-6f;
    RedoxCouple ab{1, 2, 1, -450, 0.02, 0.4};
    RedoxCouple bc{2, 3, 1, -520, 0.05, 0.6};
    m.redox[0] = chain_order ? ab : bc;
    m.redox[1] = chain_order ? bc : ab;
  }
};

TEST(ElectrodeCurrent, LinkedCouplesAreSolvedTogether) {
  TwoCouples t(true);
  SimRun& run = t.set_up();
  SimFixture& f = t.f;
  const float E = -480.0f;
  const double frt = f.state.frt;
  const BoxCouple& c1 = f.state.box.redox[0];
  const BoxCouple& c2 = f.state.box.redox[1];
  const double kf1 = c1.Ke * std::exp(-0.4 * frt * (E + 450)), kb1 = c1.Ke * std::exp(0.6 * frt * (E + 450));
  const double kf2 = c2.Ke * std::exp(-0.6 * frt * (E + 520)), kb2 = c2.Ke * std::exp(0.4 * frt * (E + 520));
  const double gA = f.state.box.D[0] * kG, gB = f.state.box.D[1] * kG, gC = f.state.box.D[2] * kG;
  // x1 = kf1 (A - x1/gA) - kb1 (B + (x1 - x2)/gB); x2 = kf2 (B - (x2 - x1)/gB) - kb2 (C + x2/gC)
  const double a11 = 1 + kf1 / gA + kb1 / gB, a12 = -kb1 / gB, r1 = kf1 * t.A - kb1 * t.B;
  const double a21 = -kf2 / gB, a22 = 1 + kf2 / gB + kb2 / gC, r2 = kf2 * t.B - kb2 * t.C;
  const double det = a11 * a22 - a12 * a21;
  const double x1 = (r1 * a22 - a12 * r2) / det, x2 = (a11 * r2 - a21 * r1) / det;
  const double i = electrode_current(E, run);
  EXPECT_NEAR(f.state.flux[0], x1, 1e-14);
  EXPECT_NEAR(f.state.flux[1], x2 - x1, 1e-14);
  EXPECT_NEAR(f.state.flux[2], -x2, 1e-14);
  EXPECT_NEAR(i, f.state.iscale * (x1 + x2), 1e-18);
}

// ---- Chemistry ------------------------------------------------------------------

// Species A, B, C (or more) with uniform profiles and reactions already in box units.
struct Chemistry {
  SimFixture f;
  SimRun* run = nullptr;
  Chemistry(std::initializer_list<ChemicalReaction> reactions, ChemApprox ap, int nspecies = 3) {
    Mechanism& m = f.model.mech;
    m.nspecies = static_cast<int16_t>(nspecies);
    for (int i = 2; i < nspecies; ++i) m.D[i] = 1e-5f;
    m.nchem = static_cast<int16_t>(reactions.size());
    int j = 0;
    for (const ChemicalReaction& r : reactions) m.chem[j++] = r;
    f.model.par.AP = ap;
    run = &f.set_up();
  }
  /// Replaces the rate constants by values per time step (set-up multiplied by dt)
  /// and gathers the reactions again, as the set-up does.
  void rates(int j, double kf, double kb) {
    f.state.box.chem[j].Kf = kf;
    f.state.box.chem[j].Kb = kb;
    fold_box_coefficients(*run);
  }
  double& C(int species, int box) { return f.state.profiles[species][box]; }
};

TEST(ReactBoxes, FirstOrderStepIsTheFourthOrderTaylorPolynomial) {
  // A -> B written as a -> c, and as b -> c without a first species.
  for (ChemicalReaction r : {ChemicalReaction{1, 0, 2, 0, 1, 0}, ChemicalReaction{0, 1, 2, 0, 1, 0}}) {
    Chemistry ch({r}, ChemApprox::Exact);
    const double k = 0.3;
    ch.rates(0, k, 0);
    react_boxes(*ch.run);
    const double factor = 1 - k + k * k / 2 - k * k * k / 6 + k * k * k * k / 24;
    for (int box = 0; box <= ch.f.state.NS; ++box) {
      ASSERT_NEAR(ch.C(0, box), factor, 1e-15) << box;
      ASSERT_NEAR(ch.C(1, box), 1 - factor, 1e-15) << box;
    }
  }
}

TEST(ReactBoxes, ConsecutiveReactionsShareEveryStage) {
  Chemistry ch({ChemicalReaction{1, 0, 2, 0, 1, 0}, ChemicalReaction{2, 0, 3, 0, 1, 0}}, ChemApprox::Exact);
  const double k1 = 0.3, k2 = 0.2;
  ch.rates(0, k1, 0);
  ch.rates(1, k2, 0);
  ch.C(1, 0) = 0.5;  // some B in box 0
  react_boxes(*ch.run);
  // RK4 of y' = M y is (I + M + M^2/2 + M^3/6 + M^4/24) y for M = [[-k1,0,0],[k1,-k2,0],[0,k2,0]].
  double M[3][3] = {{-k1, 0, 0}, {k1, -k2, 0}, {0, k2, 0}};
  double term[3] = {1, 0.5, 0}, sum[3] = {1, 0.5, 0};
  for (int p = 1; p <= 4; ++p) {
    double next[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) next[i] += M[i][j] * term[j] / p;
    }
    for (int i = 0; i < 3; ++i) sum[i] += (term[i] = next[i]);
  }
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(ch.C(i, 0), sum[i], 1e-15) << i;
}

TEST(ReactBoxes, FastChemistryStopsWhereTheReactionLayerEnds) {
  for (ChemApprox ap : {ChemApprox::Fast, ChemApprox::Exact}) {
    // A <=> B at equilibrium in box 0 (Kf A = Kb B), away from it in box 1.
    Chemistry ch({ChemicalReaction{1, 0, 2, 0, 1, 0}}, ap);
    ch.rates(0, 0.2, 0.1);
    ch.C(0, 0) = 1.0 / 3;
    ch.C(1, 0) = 2.0 / 3;
    react_boxes(*ch.run);
    EXPECT_NEAR(ch.C(0, 0), 1.0 / 3, 1e-16);
    if (ap == ChemApprox::Fast) {
      EXPECT_EQ(ch.C(0, 1), 1.0) << "box 1 is left alone";
    } else {
      EXPECT_LT(ch.C(0, 1), 1.0) << "Exact treats every box";
      EXPECT_LT(ch.C(0, ch.f.state.NS), 1.0);
    }
  }
}

TEST(ReactBoxes, SecondOrderBackwardTermNeedsTheFirstProduct) {
  // A + B <=> C + (none) and A + B <=> (none) + C: without c there is no backward term.
  Chemistry ch({ChemicalReaction{1, 2, 3, 0, 0, 0.5}, ChemicalReaction{1, 2, 0, 3, 0, 0.5}}, ChemApprox::Exact);
  ch.rates(0, 0, 0.5);
  ch.rates(1, 0, 0.5);
  for (int box = 0; box <= ch.f.state.NS; ++box) ch.C(2, box) = 1;  // only C present
  react_boxes(*ch.run);
  // Only reaction 0 runs backward, C -> A + B at rate 0.5 C, first order in C.
  const double k = 0.5;
  const double left = 1 - k + k * k / 2 - k * k * k / 6 + k * k * k * k / 24;
  EXPECT_NEAR(ch.C(2, 3), left, 1e-15);
  EXPECT_NEAR(ch.C(0, 3), 1 + (1 - left), 1e-15);  // A started at bulk 1
}

// The chemistry step worked box by box in place, exactly as the scheme is written:
// the blocked step must give the same numbers.
void react_boxes_reference(const BoxMechanism& m, SimState& st, bool fast) {
  const double h[3] = {2.0, 2.0, 1.0};
  for (int k = 0; k <= st.NS; ++k) {
    double y0[MAX_SPECIES], r[4][MAX_CHEM];
    for (int i = 0; i < m.nspecies; ++i) y0[i] = st.profiles[i][k];
    for (int s = 0; s < 4; ++s) {
      for (int j = 0; j < m.nchem; ++j) {
        const BoxReaction& c = m.chem[j];
        const int first = c.a >= 0 ? c.a : c.b;  // without a, rated by b alone
        r[s][j] = 0;
        if (first >= 0) {
          r[s][j] = c.Kf * st.profiles[first][k];
          if (c.a >= 0 && c.b >= 0) r[s][j] *= st.profiles[c.b][k];
        }
        if (c.c >= 0) {
          double back = c.Kb * st.profiles[c.c][k];
          if (c.d >= 0) back *= st.profiles[c.d][k];
          r[s][j] -= back;
        }
      }
      if (s == 3) break;
      for (int i = 0; i < m.nspecies; ++i) {
        double sum = 0;
        for (int j = 0; j < m.nchem; ++j) sum += st.stoich[i][j] * r[s][j];
        st.profiles[i][k] = y0[i] + sum / h[s];
      }
    }
    for (int i = 0; i < m.nspecies; ++i) {
      double sum = 0;
      for (int j = 0; j < m.nchem; ++j) {
        sum += st.stoich[i][j] * (r[0][j] + 2 * r[1][j] + 2 * r[2][j] + r[3][j]) / 6.0;
      }
      st.profiles[i][k] = y0[i] + sum;
    }
    bool running = false;
    for (int j = 0; j < m.nchem; ++j) running = running || r[0][j] > st.fast_threshold;
    if (fast && !running) break;
  }
}

TEST(ReactBoxes, BlockedStepEqualsTheBoxByBoxScheme) {
  for (ChemApprox ap : {ChemApprox::Exact, ChemApprox::Fast}) {
    Chemistry ch({ChemicalReaction{1, 2, 3, 0, 1, 1},   // A + B <=> C
                  ChemicalReaction{3, 0, 4, 0, 1, 1},   // C <=> D
                  ChemicalReaction{4, 4, 1, 1, 1, 1},   // 2 D <=> 2 A
                  ChemicalReaction{0, 2, 4, 0, 1, 0}},  // (none) + B -> D
                 ap, 5);                                // E takes part in nothing
    BoxMechanism& m = ch.f.state.box;
    ch.rates(0, 0.2, 0.05);
    ch.rates(1, 0.1, 0.02);
    ch.rates(2, 0.3, 0.01);
    ch.rates(3, 0.07, 0);
    SimState& st = ch.f.state;
    st.fast_threshold = 2e-3;  // the layer ends inside the second block of boxes
    ProfileRow before[5];
    for (int i = 0; i < 5; ++i) {
      for (int k = 0; k <= st.NS; ++k) {
        before[i][k] = ch.C(i, k) = std::exp(-0.3 * k) * (0.3 + 0.1 * i) + 1e-3 * ((i + k) % 3);
      }
    }
    react_boxes(*ch.run);
    ProfileRow blocked[5];
    for (int i = 0; i < 5; ++i) {
      for (int k = 0; k <= st.NS; ++k) {
        blocked[i][k] = ch.C(i, k);
        ch.C(i, k) = before[i][k];
      }
    }
    react_boxes_reference(m, st, ap == ChemApprox::Fast);
    int changed = 0;
    for (int i = 0; i < 5; ++i) {
      for (int k = 0; k <= st.NS; ++k) {
        ASSERT_EQ(blocked[i][k], ch.C(i, k)) << "species " << i << " box " << k;
        changed += blocked[i][k] != before[i][k];
      }
    }
    if (ap == ChemApprox::Fast) {
      EXPECT_GT(changed, 4 * 8);
      EXPECT_LT(changed, 4 * 16);
    } else {
      EXPECT_EQ(changed, 4 * (st.NS + 1));
    }
  }
}

}  // namespace
}  // namespace zan
