// Couples that share species beyond a chain: one species reduced by two couples, one
// produced by two, a chain listed out of order. One step of the boundary against the
// equations solved by hand, whole runs against the diffusion limit and the balance of
// material.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

#include "engine/electrode.h"
#include "engine/init_simul.h"
#include "tests/engine/sim_fixture.h"

namespace zan {
namespace {

using test::SimFixture;

constexpr double kG = 2.05946309436;  // 1 + 2^(1/12)

// Species A, B, C with D 1e-5 cm^2/s, 1 mM of A (and of B when asked), and the
// couples given (one-based species).
void three_species(SimFixture& f, std::initializer_list<RedoxCouple> couples, double conc_b = 0) {
  Mechanism& m = f.model.mech;
  m.nspecies = 3;
  m.D[0] = m.D[1] = m.D[2] = 1e-5f;
  m.nredox = 0;
  for (const RedoxCouple& c : couples) m.redox[m.nredox++] = c;
  f.model.conc[0] = 1.0;
  f.model.conc[1] = conc_b;
  f.model.conc[2] = 0.0;
}

BoxMechanism box_of(std::initializer_list<RedoxCouple> couples) {
  BoxMechanism m;
  m.nspecies = 4;
  for (const RedoxCouple& c : couples) {
    BoxCouple& b = m.redox[m.nredox++];
    b.Ox = static_cast<int16_t>(c.Ox - 1);
    b.Red = static_cast<int16_t>(c.Red - 1);
  }
  return m;
}

// A network needs the whole surface balance; couples that share no species at all
// (isolated) let a linear sweep move their rates by constant factors.
TEST(ElectrodeNetwork, OnlyCouplesSharingSpeciesBeyondTheChainInListOrderFormANetwork) {
  const struct {
    const char* shown;
    std::initializer_list<RedoxCouple> couples;
    bool network;
    bool isolated;
  } cases[] = {
      {"A/B", {{1, 2}}, false, true},
      {"A/B, B/C (chain)", {{1, 2}, {2, 3}}, false, false},
      {"A/B, B/C, C/D (chain)", {{1, 2}, {2, 3}, {3, 4}}, false, false},
      {"A/B, C/D (apart)", {{1, 2}, {3, 4}}, false, true},
      {"A/B, A/C (A reduced twice)", {{1, 2}, {1, 3}}, true, false},
      {"A/C, B/C (C produced twice)", {{1, 3}, {2, 3}}, true, false},
      {"B/C, A/B (chain out of order)", {{2, 3}, {1, 2}}, true, false},
      {"A/B, C/D, B/C (chain, a gap)", {{1, 2}, {3, 4}, {2, 3}}, true, false},
      {"A/B, B/C, C/A (cycle)", {{1, 2}, {2, 3}, {3, 1}}, true, false},
      {"A/B, A/B (twice)", {{1, 2}, {1, 2}}, true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(couples_form_network(box_of(c.couples)), c.network) << c.shown;
    EXPECT_EQ(couples_isolated(box_of(c.couples)), c.isolated) << c.shown;
  }
}

TEST(ElectrodeNetwork, TheSetUpNumbersTheSpeciesAsTheCouplesFirstTouchThemAndCountsTheirElectrons) {
  // C + 2e = A, then A + e = B: the balance numbers C, A, B; reaching A takes 2
  // electrons from C, reaching B 3. A chain too gets the layout, for the potentials
  // where its own elimination would cancel.
  SimFixture f;
  three_species(f, {{3, 1, 2, -450, 0.02, 0.5}, {1, 2, 1, -520, 0.05, 0.5}});
  f.model.mech.D[2] = 2e-5f;
  f.set_up();
  const NetworkLayout& layout = f.state.box.layout;
  EXPECT_FALSE(f.state.box.network);
  ASSERT_EQ(layout.nspecies, 3);
  const int16_t rows[] = {2, 0, 1};
  const double charges[] = {0, 2, 3};
  // C diffuses fastest: its D is the scheme's 0.45, that of A and B half of it.
  const double g[] = {0.45 * kG, 0.225 * kG, 0.225 * kG};
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(layout.species[s], rows[s]) << s;
    EXPECT_EQ(layout.charge[s], charges[s]) << s;
    EXPECT_NEAR(layout.g[s], g[s], 1e-7 * g[s]) << s;
  }
  EXPECT_EQ(layout.ox[0], 0);
  EXPECT_EQ(layout.red[0], 1);
  EXPECT_EQ(layout.ox[1], 1);
  EXPECT_EQ(layout.red[1], 2);
}

// One step at potential E against the two equations of A + e = B (couple 1) and
// A + e = C (couple 2), both drawing on the one surface concentration of A:
//   x1 = kf1 (A - (x1 + x2)/gA) - kb1 (B + x1/gB)
//   x2 = kf2 (A - (x1 + x2)/gA) - kb2 (C + x2/gC)
struct TwoReductionsOfA {
  SimFixture f;
  double A = 0.7, B = 0.2, C = 0.1;
  SimRun& set_up(double alpha1 = 0.4, double alpha2 = 0.6) {
    three_species(f, {{1, 2, 1, -450, 0.02, alpha1}, {1, 3, 1, -520, 0.05, alpha2}});
    SimRun& run = f.set_up();
    f.state.profiles[0][0] = A;
    f.state.profiles[1][0] = B;
    f.state.profiles[2][0] = C;
    return run;
  }
  // The rates of couple j at E, as the Butler-Volmer law gives them.
  void rates(float E, int j, double& kf, double& kb) const {
    const BoxCouple& c = f.state.box.redox[j];
    const double eta = f.state.frt * (E - c.E);
    kf = c.Ke * std::exp(-c.alpha * eta);
    kb = c.Ke * std::exp((1 - c.alpha) * eta);
  }
};

TEST(ElectrodeNetwork, TwoCouplesReducingOneSpeciesAreSolvedTogether) {
  TwoReductionsOfA t;
  SimRun& run = t.set_up();
  const float E = -490.0f;
  double kf1, kb1, kf2, kb2;
  t.rates(E, 0, kf1, kb1);
  t.rates(E, 1, kf2, kb2);
  const double g = t.f.state.box.D[0] * kG;  // the same D for all three
  const double a11 = 1 + kf1 / g + kb1 / g, a12 = kf1 / g, r1 = kf1 * t.A - kb1 * t.B;
  const double a21 = kf2 / g, a22 = 1 + kf2 / g + kb2 / g, r2 = kf2 * t.A - kb2 * t.C;
  const double det = a11 * a22 - a12 * a21;
  const double x1 = (r1 * a22 - a12 * r2) / det, x2 = (a11 * r2 - a21 * r1) / det;
  ASSERT_GT(x1, 1e-6);
  ASSERT_GT(x2, 1e-6);
  const double i = electrode_current(E, run);
  EXPECT_NEAR(t.f.state.flux[0], x1 + x2, 1e-14);
  EXPECT_NEAR(t.f.state.flux[1], -x1, 1e-14);
  EXPECT_NEAR(t.f.state.flux[2], -x2, 1e-14);
  EXPECT_NEAR(i, t.f.state.iscale * (x1 + x2), 1e-18);
}

TEST(ElectrodeNetwork, FarBeyondBothCouplesTheRatesShareWhatDiffusionBrings) {
  // 3.5 V past both formal potentials the rates are some 1e20 times the conductance:
  // A is used up at the surface as fast as it arrives, and as the back reactions have
  // stopped the couples share it in the ratio of their forward rates. Written as
  // equations for the amounts, these two would cancel to nothing in double precision.
  TwoReductionsOfA t;
  SimRun& run = t.set_up(0.5, 0.5);
  const float E = -4000.0f;
  double kf1, kb1, kf2, kb2;
  t.rates(E, 0, kf1, kb1);
  t.rates(E, 1, kf2, kb2);
  const double g = t.f.state.box.D[0] * kG;
  ASSERT_GT(std::min(kf1, kf2), 1e18 * g);
  const double i = electrode_current(E, run);
  const double x1 = -t.f.state.flux[1], x2 = -t.f.state.flux[2];
  EXPECT_NEAR(t.f.state.flux[0], g * t.A, 1e-12 * g * t.A);
  EXPECT_NEAR(x1 / x2, kf1 / kf2, 1e-9 * kf1 / kf2);
  EXPECT_NEAR(i, t.f.state.iscale * g * t.A, 1e-12 * t.f.state.iscale * g * t.A);
}

TEST(ElectrodeNetwork, InfiniteRatesHoldTheSurfaceAtEquilibrium) {
  // Transfer coefficients of 1e308 put alpha x eta beyond double precision: both
  // couples infinitely fast. At the surface A is then used up, and B and C stand in
  // the ratio of the two equilibria with A, e^(F/RT (E1 - E2)); with one D for all
  // three, what A, B and C bring to the surface stays there: B + C = A + B + C.
  TwoReductionsOfA t;
  SimRun& run = t.set_up(1e308, 1e308);
  const double g = t.f.state.box.D[0] * kG;
  const double ratio = std::exp(t.f.state.frt * (-450 + 520));
  const double surface_c = (t.A + t.B + t.C) / (1 + ratio);
  const double i = electrode_current(-2000.0f, run);
  EXPECT_NEAR(t.f.state.flux[0], g * t.A, 1e-12 * g);
  EXPECT_NEAR(t.f.state.flux[1], g * (t.B - ratio * surface_c), 1e-12 * g);
  EXPECT_NEAR(t.f.state.flux[2], g * (t.C - surface_c), 1e-12 * g);
  EXPECT_TRUE(std::isfinite(i));
}

TEST(ElectrodeNetwork, ATransferCoefficientBeyondThePrecisionOfItsRatesKeepsTheirRatio) {
  // Alpha 1e19 for A + e = C (found by the engine fuzz target): a few mV from E0,
  // alpha x eta is some 1e18, finite, but rounded by more than log Ke and eta, and
  // the capped rates came out infinite. The couple is infinitely fast either way, as
  // with alpha 1e308, whose alpha x eta is beyond double precision: the same CV.
  auto cv = [](double alpha) {
    auto f = std::make_unique<SimFixture>();
    three_species(*f, {{1, 2, 1, -400, 1e4, 0.5}, {1, 3, 1, -700, 1e4, alpha}});
    f->simulate();
    return std::vector<float>(f->isim(), f->isim() + f->NP());
  };
  const auto coarse = cv(1e19);
  const auto infinite = cv(1e308);
  ASSERT_EQ(coarse.size(), 1001u);
  ASSERT_EQ(infinite.size(), coarse.size());
  for (size_t k = 0; k < coarse.size(); ++k) {
    ASSERT_TRUE(std::isfinite(coarse[k])) << k;
    EXPECT_NEAR(coarse[k], infinite[k], 1e-6 * std::fabs(infinite[k]) + 1e-15) << k;
  }
}

TEST(ElectrodeNetwork, AChainListedOutOfOrderIsSolvedAsTheChain) {
  const RedoxCouple ab{1, 2, 1, -450, 0.02, 0.4};
  const RedoxCouple bc{2, 3, 1, -520, 0.05, 0.6};
  SimFixture chain, reversed;
  three_species(chain, {ab, bc});
  three_species(reversed, {bc, ab});
  for (SimFixture* f : {&chain, &reversed}) {
    f->set_up();
    f->state.profiles[0][0] = 0.6;
    f->state.profiles[1][0] = 0.3;
    f->state.profiles[2][0] = 0.1;
  }
  for (float E : {-300.0f, -480.0f, -600.0f, -2000.0f}) {
    const double i = electrode_current(E, chain.run);
    EXPECT_NEAR(electrode_current(E, reversed.run), i, 1e-12 * std::fabs(i)) << E;
    for (int s = 0; s < 3; ++s) {
      EXPECT_NEAR(reversed.state.flux[s], chain.state.flux[s], 1e-12 * std::fabs(chain.state.flux[0])) << E;
    }
  }
}

// ---- whole runs -----------------------------------------------------------------

// Amount of species s in the boxes below the outermost (units of Cmax x dx), and
// the amount the bulk concentration would put there.
double amount(const SimState& st, int s, bool bulk = false) {
  double sum = 0;
  for (int k = 0; k < st.NS; ++k) {
    sum += std::pow(2.0, k / 6.0) * (bulk ? st.profiles[s][PROFILE_BOXES - 1] : st.profiles[s][k]);
  }
  return sum;
}

// A consumed against B and C produced, relative to what was consumed.
double imbalance(const SimState& st) {
  const double consumed = amount(st, 0, true) - amount(st, 0);
  const double produced = amount(st, 1) + amount(st, 2) - amount(st, 1, true);
  return std::fabs(produced - consumed) / consumed;
}

TEST(ElectrodeNetwork, TwoReductionsOfOneSpeciesGiveOneWaveOfItsDiffusionLimit) {
  // A + e = B at -0.4 V beside A + e = C at -0.7 V, both reversible: the voltammogram
  // of A + e = B alone, whose wave takes all the A that diffusion brings.
  SimFixture network, alone;
  three_species(network, {{1, 2, 1, -400, 1e4, 0.5}, {1, 3, 1, -700, 1e4, 0.5}});
  three_species(alone, {{1, 2, 1, -400, 1e4, 0.5}});
  network.simulate();
  alone.simulate();
  ASSERT_EQ(network.NP(), 1001);
  for (int k = 0; k < network.NP(); ++k) ASSERT_TRUE(std::isfinite(network.isim()[k])) << k;
  int plateau = 0;
  for (int k = 0; k <= 500; ++k) {
    if (network.epot()[k] > -900) continue;  // the forward sweep beyond both waves
    EXPECT_NEAR(network.isim()[k], alone.isim()[k], 0.005 * alone.isim()[k]) << network.epot()[k];
    ++plateau;
  }
  EXPECT_EQ(plateau, 51);
  EXPECT_LT(imbalance(network.state), 1e-9);
}

TEST(ElectrodeNetwork, TwoReductionsOfOneSpeciesShareItsDiffusionLimit) {
  // A + e = B at -0.4 V, slow (3e-3 cm/s), and A + e = C at -0.7 V (1 cm/s); a step
  // to -1.2 V, where both forward rates are alike and far above what diffusion brings,
  // and both back reactions have stopped. Both products form in bulk, and together
  // they take all the A that arrives: the current of one couple on its plateau.
  SimFixture network, alone;
  for (SimFixture* f : {&network, &alone}) {
    ExperimentParameters& p = f->model.par;
    p.technique = Technique::CA;
    p.IP = 0;
    p.V1 = -1200;
    p.VD = 1.0f;
  }
  three_species(network, {{1, 2, 1, -400, 3e-3, 0.5}, {1, 3, 1, -700, 1.0, 0.5}});
  three_species(alone, {{1, 2, 1, -400, 1e4, 0.5}});
  network.simulate();
  alone.simulate();
  ASSERT_EQ(network.NP(), 110);
  for (int k = 14; k < network.NP(); ++k) {
    EXPECT_NEAR(network.isim()[k], alone.isim()[k], 0.005 * alone.isim()[k]) << k;
  }
  const SimState& st = network.state;
  EXPECT_GT(amount(st, 1), 0.5 * amount(st, 2));
  EXPECT_GT(amount(st, 2), 0.5 * amount(st, 1));
  EXPECT_LT(imbalance(st), 1e-9);
}

TEST(ElectrodeNetwork, TwoSpeciesReducedToOneGiveTwiceTheDiffusionLimit) {
  // A + e = C at -0.4 V and B + e = C at -0.7 V, 1 mM of each; a step to -1.2 V
  // reduces both as fast as they arrive: twice the current of one of them.
  SimFixture network, alone;
  for (SimFixture* f : {&network, &alone}) {
    ExperimentParameters& p = f->model.par;
    p.technique = Technique::CA;
    p.IP = 0;
    p.V1 = -1200;
    p.VD = 1.0f;
  }
  three_species(network, {{1, 3, 1, -400, 1e4, 0.5}, {2, 3, 1, -700, 1e4, 0.5}}, 1.0);
  three_species(alone, {{1, 3, 1, -400, 1e4, 0.5}}, 1.0);
  network.simulate();
  alone.simulate();
  for (int k = 14; k < network.NP(); ++k) {
    EXPECT_NEAR(network.isim()[k], 2 * alone.isim()[k], 0.005 * 2 * alone.isim()[k]) << k;
  }
  // C produced equals A and B consumed.
  const SimState& st = network.state;
  const double consumed = amount(st, 0, true) - amount(st, 0) + amount(st, 1, true) - amount(st, 1);
  EXPECT_NEAR(amount(st, 2), consumed, 1e-9 * consumed);
}

TEST(ElectrodeNetwork, AShortcutOfTheChainAtItsOwnFormalPotentialChangesNothing) {
  // A + e = B at -0.4 V, B + e = C at -0.7 V, and A + 2e = C at their mean, -0.55 V,
  // all reversible: the third couple asks for the surface equilibrium that the two
  // already hold, so the voltammogram is the chain's. Whatever runs round the cycle
  // carries no current.
  SimFixture chain, cycle;
  three_species(chain, {{1, 2, 1, -400, 1e4, 0.5}, {2, 3, 1, -700, 1e4, 0.5}});
  three_species(cycle, {{1, 2, 1, -400, 1e4, 0.5}, {2, 3, 1, -700, 1e4, 0.5}, {1, 3, 2, -550, 1e4, 0.5}});
  chain.simulate();
  cycle.simulate();
  float largest = 0;
  for (int k = 0; k < chain.NP(); ++k) largest = std::max(largest, std::fabs(chain.isim()[k]));
  for (int k = 0; k < chain.NP(); ++k) {
    ASSERT_NEAR(cycle.isim()[k], chain.isim()[k], 1e-6 * largest) << chain.epot()[k];
  }
}

}  // namespace
}  // namespace zan
