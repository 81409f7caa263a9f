// Settings that would poison a run are refused before it starts, with a sentence
// naming the value; settings that pass simulate to finite currents.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

#include "engine/run_checks.h"
#include "engine/run_size.h"
#include "model/calc_ni.h"
#include "tests/engine/sim_fixture.h"

namespace zan {
namespace {

using test::SimFixture;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string refusal_of(SimFixture& f) {
  f.model.par.NP = count_points_rounding_times(f.model.par);
  return run_refusal(f.model.mech, f.model.conc, f.model.par);
}

TEST(RunRefusal, NamesTheValueThatWouldPoisonTheRun) {
  struct Case {
    const char* message;
    void (*spoil)(Model&);
  } cases[] = {
      {"Temperature must be above 0 K", [](Model& m) { m.par.TE = 0; }},
      {"Temperature must be above 0 K", [](Model& m) { m.par.TE = -0.001f; }},
      {"Temperature must be above 0 K", [](Model& m) { m.par.TE = static_cast<float>(kNaN); }},
      {"Temperature must be above 0 K", [](Model& m) { m.par.TE = static_cast<float>(kInf); }},
      // An SWV frequency of 0 makes the step time infinite.
      {"Step time must be a finite number", [](Model& m) { m.par.ST = kInf; }},
      {"Ke of couple 1 too large for the time step", [](Model& m) { m.mech.redox[0].Ke = 1e308; }},
      {"Ke of couple 1 too large for the time step", [](Model& m) { m.mech.redox[0].Ke = kNaN; }},
      {"Ke of couple 1 too large for the time step", [](Model& m) { m.mech.redox[0].Ke = -1; }},
      {"Alpha of couple 1 must be a finite number", [](Model& m) { m.mech.redox[0].alpha = kInf; }},
      {"Electrons of couple 1 must be at least 1", [](Model& m) { m.mech.redox[0].n = 0; }},
      {"Electrons of couple 1 must be at least 1", [](Model& m) { m.mech.redox[0].n = -400; }},
      {"Rate constants of reaction 1 must be finite numbers",
       [](Model& m) {
         m.mech.nchem = 1;
         m.mech.chem[0] = ChemicalReaction{2, 0, 1, 0, kNaN, 0};
       }},
      {"Rate constants of reaction 1 must not be negative",
       [](Model& m) {
         m.mech.nchem = 1;
         m.mech.chem[0] = ChemicalReaction{2, 2, 1, 0, 10.0, -1.0};
       }},
      {"Chemistry needs more than 32764 time steps per step",
       [](Model& m) {
         m.mech.nchem = 1;
         m.mech.chem[0] = ChemicalReaction{2, 0, 1, 0, 1e308, 0};
       }},
      {"D of species 2 must be above 0: it reacts at the electrode", [](Model& m) { m.mech.D[1] = 0; }},
      // In box units, 32 bits, 1e-45 beside 1 cm^2/s is 0.
      {"D of species 2 too small beside the largest D: it reacts at the electrode",
       [](Model& m) {
         m.mech.D[0] = 1.0f;
         m.mech.D[1] = 1e-45f;
       }},
      {"D of species 1 must be a finite number", [](Model& m) { m.mech.D[0] = static_cast<float>(kInf); }},
      {"Concentration of species 2 must be a finite number", [](Model& m) { m.conc[1] = kNaN; }},
      {"Concentration of species 2 must not be negative", [](Model& m) { m.conc[1] = -500; }},
      {"D of species 3 must not be negative",
       [](Model& m) {
         m.mech.nspecies = 3;  // B -> C -> A, C diffusing backwards
         m.mech.D[2] = -1e-5f;
         m.mech.nchem = 2;
         m.mech.chem[0] = ChemicalReaction{2, 0, 3, 0, 10.0, 0};
         m.mech.chem[1] = ChemicalReaction{3, 0, 1, 0, 10.0, 0};
       }},
      // Couples round a cycle of species must hand the electrons back: A + e = B with
      // B + e = A, or A + e = A, would take up electrons for ever.
      {"Couple 2 closes a cycle of species whose electrons do not add up to 0",
       [](Model& m) {
         m.mech.nredox = 2;
         m.mech.redox[1] = RedoxCouple{2, 1, 1, -700, 1e4, 0.5};
       }},
      {"Couple 1 closes a cycle of species whose electrons do not add up to 0",
       [](Model& m) { m.mech.redox[0].Red = 1; }},
      {"Couple 3 closes a cycle of species whose electrons do not add up to 0",
       [](Model& m) {
         m.mech.nspecies = 3;
         m.mech.D[2] = 1e-5f;
         m.mech.nredox = 3;  // A + e = B, B + e = C, then A + e = C: one electron short
         m.mech.redox[1] = RedoxCouple{2, 3, 1, -700, 1e4, 0.5};
         m.mech.redox[2] = RedoxCouple{1, 3, 1, -550, 1e4, 0.5};
       }},
      // A T1 of -0.2 s ends the step 20 points before the ten points at IP.
      {"Number of points must be 1 to 4000, not -10",
       [](Model& m) {
         m.par.technique = Technique::CA;
         m.par.VD = -0.2f;
       }},
      {"Time step too small (ST / NI = 4.94066E-324 s)", [](Model& m) { m.par.ST = 4e-323; }},
      {"Experiment too long: the time steps cannot be counted",
       [](Model& m) {
         m.par.CT = static_cast<float>(kInf);
         m.par.CP = 0;
       }},
      // Currents are stored in 32 bits: the run's current scale (Cmax x area) times
      // its electrons must stay below 3.4e38 A.
      {"Concentration and area too large: the currents would pass 3.4E+38 A", [](Model& m) { m.conc[1] = 1e308; }},
      {"Concentration and area too large: the currents would pass 3.4E+38 A",
       [](Model& m) {
         m.par.AR = 3e38f;
         m.mech.redox[0].n = 100;
       }},
      // The finer runs of an accuracy target have a smaller dx / dt, a larger scale.
      {"Concentration and area too large: the currents would pass 3.4E+38 A",
       [](Model& m) {
         m.par.AR = 3e38f;
         m.mech.redox[0].n = 2;
         m.par.AC = 1;
       }},
      // The faults the engine itself refuses come first, in the same words.
      {"Step time must be above 0", [](Model& m) { m.par.ST = 0; }},
      {"Invalid number of segments", [](Model& m) { m.par.segments = 4; }},
      {"Concentrations must not all be 0", [](Model& m) { m.conc[0] = 0; }},
  };
  for (const Case& c : cases) {
    SimFixture f;
    c.spoil(f.model);
    EXPECT_EQ(refusal_of(f), c.message);
  }
}

TEST(RunRefusal, PassesCyclesWhoseElectronsAddUpAndNetworksWithoutCycles) {
  struct Case {
    const char* shown;
    std::initializer_list<RedoxCouple> couples;
  } cases[] = {
      {"A/B, B/C, A/C with two electrons", {{1, 2, 1, -400}, {2, 3, 1, -700}, {1, 3, 2, -550}}},
      {"A/B twice", {{1, 2, 1, -400}, {1, 2, 1, -450}}},
      {"A/B, A/C", {{1, 2, 1, -400}, {1, 3, 1, -700}}},
      {"A/C, B/C", {{1, 3, 1, -400}, {2, 3, 1, -700}}},
      {"B/C, A/B, apart D/E", {{2, 3, 1, -700}, {1, 2, 1, -400}, {4, 5, 2, -300}}},
  };
  for (const Case& c : cases) {
    SimFixture f;
    Mechanism& m = f.model.mech;
    m.nspecies = 5;
    for (int i = 0; i < 5; ++i) m.D[i] = 1e-5f;
    m.nredox = 0;
    for (RedoxCouple r : c.couples) {
      r.Ke = 1e4;
      m.redox[m.nredox++] = r;
    }
    EXPECT_EQ(refusal_of(f), "") << c.shown;
  }
}

TEST(RunRefusal, AnAreaAsLargeAsAFloatHoldsStillSimulatesToFiniteCurrents) {
  // 3e38 cm^2 with one electron: a scale of some 5e36 A per unit flux, currents of
  // 1e35 A, within 32 bits; and no accuracy target to make the scale finer.
  SimFixture f;
  f.model.par.AR = 3e38f;
  ASSERT_EQ(refusal_of(f), "");
  f.simulate();
  float largest = 0;
  for (int k = 0; k < f.NP(); ++k) {
    ASSERT_TRUE(std::isfinite(f.isim()[k])) << k;
    largest = std::max(largest, std::fabs(f.isim()[k]));
  }
  EXPECT_GT(largest, 1e34f);
}

TEST(RunRefusal, PassesEveryTechniqueAtItsDefaults) {
  for (Technique t : {Technique::CV, Technique::SWV, Technique::CA, Technique::SDC}) {
    SimFixture f;
    f.model.par.technique = t;
    if (t == Technique::CA) f.model.par.VD = 1;
    EXPECT_EQ(refusal_of(f), "") << static_cast<int>(t);
  }
}

// The estimate that bounds and announces runs: one time step per ST / NI over the
// whole experiment, times the boxes and species the set-up will simulate.
TEST(RunSize, CountsTheTimeStepsAndBoxesOfTheRun) {
  SimFixture f;
  ExperimentParameters& p = f.model.par;
  p.NP = count_points_rounding_times(p);
  calc_ni(f.model.mech, f.model.conc, p);
  const RunSize size = run_size(f.model.mech, p);
  EXPECT_DOUBLE_EQ(size.dt, p.ST / p.NI);
  EXPECT_NEAR(size.time_steps, p.NP * p.NI, 1e-6 * p.NP * p.NI);
  f.prepare();
  init_simul(f.run);
  EXPECT_EQ(size.boxes, f.state.NS);
  EXPECT_NEAR(size.box_updates, size.time_steps * (f.state.NS + 1) * 2, 1);
}

// NC 0 (a passed NC) or below still runs one cycle: the grid and the estimate are those
// of one cycle, and so is the curve, bit for bit. Sized for no time at all, the grid
// had 4 boxes, and the bulk so near the electrode gave a plateau 12 times too high.
TEST(RunSize, ACycleCountBelowOneIsSizedAsTheOneCycleThatRuns) {
  auto run = [](int16_t nc) {
    auto f = std::make_unique<SimFixture>();
    f->model.par.NC = nc;
    f->model.par.NP = count_points_rounding_times(f->model.par);
    calc_ni(f->model.mech, f->model.conc, f->model.par);
    const RunSize size = run_size(f->model.mech, f->model.par);
    f->simulate();
    return std::make_pair(size.box_updates, std::vector<float>(f->isim(), f->isim() + f->NP()));
  };
  const auto one = run(1);
  for (int16_t nc : {int16_t{0}, int16_t{-3}}) {
    const auto below = run(nc);
    EXPECT_EQ(below.first, one.first) << nc;
    EXPECT_EQ(below.second, one.second) << nc;
  }
}

// Far beyond E the surface concentration of A is 0 whatever the overpotential: at
// 1 K (or with n = 500) the rates overflow double precision, yet the step must give
// the same diffusion-limited current as at 25 C, n = 1 (n times it for n electrons).
TEST(Electrode, RatesBeyondDoublePrecisionGiveTheDiffusionLimit) {
  auto step_currents = [](void (*change)(SimFixture&)) {
    auto f = std::make_unique<SimFixture>();
    ExperimentParameters& p = f->model.par;
    p.technique = Technique::CA;
    p.IP = 0;
    p.V1 = -1000;
    p.VD = 1.0f;
    change(*f);
    f->simulate();
    return std::vector<float>(f->isim(), f->isim() + f->NP());
  };
  const auto room = step_currents([](SimFixture&) {});
  const auto cold = step_currents([](SimFixture& f) { f.model.par.TE = 1.0f; });
  const auto many = step_currents([](SimFixture& f) { f.model.mech.redox[0].n = 500; });
  // A transfer coefficient so large that alpha x eta is beyond double precision: at
  // the step both rates are infinite, their ratio still e^eta.
  const auto steep = step_currents([](SimFixture& f) { f.model.mech.redox[0].alpha = 1e308; });
  // Alpha 1e19: alpha x eta is finite, but its rounding is larger than log Ke and eta.
  const auto coarse = step_currents([](SimFixture& f) { f.model.mech.redox[0].alpha = 1e19; });
  ASSERT_EQ(room.size(), 110u);
  ASSERT_EQ(cold.size(), room.size());
  ASSERT_EQ(many.size(), room.size());
  ASSERT_EQ(steep.size(), room.size());
  ASSERT_EQ(coarse.size(), room.size());
  for (size_t k = 10; k < room.size(); ++k) {
    ASSERT_TRUE(std::isfinite(cold[k]) && std::isfinite(many[k]) && std::isfinite(steep[k])) << k;
    ASSERT_TRUE(std::isfinite(coarse[k])) << k;
    EXPECT_NEAR(cold[k], room[k], 1e-4 * room[k]) << k;
    EXPECT_NEAR(many[k], 500 * room[k], 1e-4 * 500 * room[k]) << k;
    EXPECT_NEAR(steep[k], room[k], 1e-4 * room[k]) << k;
    EXPECT_NEAR(coarse[k], room[k], 1e-4 * room[k]) << k;
  }
}

// B + 4e = A at -10 V, then A + 10e = C at -0.7 V, 1 mM of A and of B (a chain in list
// order; found by the engine fuzz target). The whole sweep lies some 10 V above the
// first couple's formal potential, where A at the surface is oxidised to B as fast as
// it arrives; the second couple's C would have to form from that A and is oxidised
// back at once. So the current is the Cottrell current of the 4-electron oxidation of
// A, i(t) = -4 F A_el C sqrt(D / (pi t)) at t = (k + 1) ST for point k of the CV, and
// the chain's second couple changes nothing. Both rates of the chain then cancel in
// its elimination: the currents were no numbers from -834 mV on, and wrong before.
TEST(Electrode, AChainOfInvertedFarApartCouplesStaysAtItsDiffusionLimit) {
  auto currents = [](int nredox) {
    auto f = std::make_unique<SimFixture>();
    Mechanism& m = f->model.mech;
    m.nspecies = 3;
    m.D[0] = m.D[1] = m.D[2] = 1e-5f;
    m.nredox = static_cast<int16_t>(nredox);
    m.redox[0] = RedoxCouple{2, 1, 4, -10000, 0.5, 0.5};
    m.redox[1] = RedoxCouple{1, 3, 10, -700, 1e4, 0.5};
    f->model.conc[0] = f->model.conc[1] = 1;
    f->model.conc[2] = 0;
    EXPECT_EQ(refusal_of(*f), "");
    f->simulate();
    return std::vector<float>(f->isim(), f->isim() + f->NP());
  };
  const auto chain = currents(2);
  const auto first_alone = currents(1);
  ASSERT_EQ(chain.size(), 1001u);
  ASSERT_EQ(first_alone.size(), chain.size());
  const double F = 96485.332, area = 0.01, C = 1e-6, D = 1e-5, ST = 0.01;
  for (size_t k = 0; k < chain.size(); ++k) {
    ASSERT_TRUE(std::isfinite(chain[k])) << k;
    EXPECT_NEAR(chain[k], first_alone[k], 1e-6 * std::fabs(first_alone[k])) << k;
    if (k < 50) continue;  // the first points, a few time steps after the step, are coarse
    const double cottrell =
        -4 * F * area * C * std::sqrt(D / (std::numbers::pi * static_cast<double>(k + 1) * ST));
    EXPECT_NEAR(chain[k], cottrell, 1e-3 * std::fabs(cottrell)) << k;
  }
}

}  // namespace
}  // namespace zan
