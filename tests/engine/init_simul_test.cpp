/*
 * Checks how an experiment's parameters become the grid, units and starting profiles of a
 * simulation, and which experiments are refused before it starts. The tests take a default
 * experiment from SimFixture and change a few fields. They then run the set-up alone, a whole
 * simulation or just the choice of NI, and read the result from the fixture's state and model.
 * Expected values are mostly rebuilt from dt and dx, so a change in the choice of NI shows in the
 * tests that pin NI and NS. Changes to the model must come before the set-up, which derives the
 * state from it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/screen_observer.h"
#include "base/fatal_error.h"
#include "engine/init_simul.h"
#include "model/calc_ni.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/test_presenter.h"
#include "plot/plot.h"
#include "tests/engine/sim_fixture.h"
#include "tests/fatal_expect.h"

namespace zan {
namespace {

using test::SimFixture;

TEST(InitSimul, DefaultCvGrid) {
  SimFixture f;
  f.set_up();
  EXPECT_EQ(f.model.par.NI, 12);
  EXPECT_DOUBLE_EQ(f.state.dt, 0.01 / 12);
  // A step of 0.01 s is cut into 12 time steps of 0.833 ms. NI4 and NI2 are its quarter and half,
  // 3 and 6, which come out whole because NI is a multiple of 4.
  EXPECT_EQ(f.state.NS, 37);
  EXPECT_EQ(f.state.NI4, 3);
  EXPECT_EQ(f.state.NI2, 6);
  // dx from the stability choice 0.45 with the largest D.
  EXPECT_DOUBLE_EQ(f.state.dx, std::sqrt(f.state.dt * double(1e-5f) / 0.45));
  // The constant is F/R per millivolt, so frt is about 0.0389 per mV at 298.15 K. The temperature
  // is widened from its float value, since the double 298.15 differs by more than the few last
  // places EXPECT_DOUBLE_EQ allows.
  EXPECT_DOUBLE_EQ(f.state.frt, 11.6045035066 / double(298.15f));
  // Ke in box units, species zero-based, couples beyond the mechanism -1.
  EXPECT_DOUBLE_EQ(f.state.box.redox[0].Ke, 1e4 * f.state.dt / f.state.dx);
  EXPECT_EQ(f.state.box.redox[0].Ox, 0);
  EXPECT_EQ(f.state.box.redox[0].Red, 1);
  EXPECT_EQ(f.state.box.redox[1].Ox, -1);
  EXPECT_EQ(f.state.box.redox[9].Red, -1);
  // Bulk everywhere, in units of Cmax, and in entry 99.
  for (int k = 0; k <= f.state.NS; ++k) {
    EXPECT_EQ(f.state.profiles[0][k], 1.0);
    EXPECT_EQ(f.state.profiles[1][k], 0.0);
  }
  EXPECT_EQ(f.state.profiles[0][99], 1.0);
  // Amperes per unit flux: dx Cmax / dt x F 1e-6 x area.
  EXPECT_DOUBLE_EQ(f.state.iscale, f.state.dx * 1.0 / f.state.dt * 0.0964846 * double(0.01f));
  // The program's own mechanism is untouched.
  EXPECT_EQ(f.model.mech.D[0], 1e-5f);
  // The zero-based numbers exist only in state.box. Written back here, they would be shifted down
  // again by the next set-up of the same model.
  EXPECT_EQ(f.model.mech.redox[0].Ox, 1);
}

// The grid reaches a distance that grows with sqrt(tsim / dt) in units of dx, while the boxes
// widen by a factor 2^(1/6) each. Twice the time steps therefore cost ln(sqrt 2) / (ln 2 / 6) = 3
// more boxes: 37 for the default CV, 40 for the square wave with 24 instead of 12 time steps per
// step.
TEST(InitSimul, GridSizeFollowsTheDurationOfTheExperiment) {
  SimFixture ramp;
  ramp.model.par.AM = AM_RAMP;
  ramp.set_up();
  EXPECT_EQ(ramp.model.par.NI, 40);
  EXPECT_DOUBLE_EQ(ramp.state.dt, 0.01 / 40);
  EXPECT_EQ(ramp.state.NS, 43);

  SimFixture swv;
  swv.model.par.technique = Technique::SWV;
  swv.model.par.ST = 1.0 / 60;
  swv.set_up();
  // Two currents are stored per staircase step: the 1000 steps of the default scan give 2000
  // entries, and 4 more come on top.
  EXPECT_EQ(swv.model.par.NP, 2004);
  EXPECT_EQ(swv.model.par.NI, 24);
  EXPECT_EQ(swv.state.NS, 40);
}

TEST(InitSimul, NormalisedDiffusionCoefficients) {
  SimFixture f;
  // Half the largest D gives half of 0.45, and dx stays as it was because it follows the largest D
  // alone. Halving a float changes only its exponent, so the comparisons with 0.45f and 0.225f can
  // be exact.
  f.model.mech.D[1] = 5e-6f;
  f.set_up();
  EXPECT_EQ(f.state.box.D[0], 0.45f);
  EXPECT_EQ(f.state.box.D[1], 0.225f);
  EXPECT_DOUBLE_EQ(f.state.dx, std::sqrt(f.state.dt * double(1e-5f) / 0.45));
}

TEST(InitSimul, ReactionsInBoxUnits) {
  SimFixture f;
  Mechanism& m = f.model.mech;
  m.nspecies = 3;
  m.D[2] = 1e-5f;
  f.model.conc[0] = 2.0;  // Cmax
  m.nchem = 2;
  m.chem[0] = ChemicalReaction{2, 0, 1, 0, 10.0, 5.0};  // B <=> A, first order
  m.chem[1] = ChemicalReaction{1, 2, 3, 3, 4.0, 3.0};   // A + B <=> 2 C, second order
  f.set_up();
  const double dt = f.state.dt;
  // Species numbers drop by one, and a 0 for an absent partner becomes -1: {2, 0, 1, 0} turns into
  // {1, -1, 0, -1}.
  EXPECT_EQ(f.state.box.chem[0].a, 1);
  EXPECT_EQ(f.state.box.chem[0].b, -1);
  EXPECT_EQ(f.state.box.chem[0].c, 0);
  EXPECT_EQ(f.state.box.chem[0].d, -1);
  EXPECT_DOUBLE_EQ(f.state.box.chem[0].Kf, 10.0 * dt);
  EXPECT_DOUBLE_EQ(f.state.box.chem[0].Kb, 5.0 * dt);
  // With two partners on a side the rate constant also takes the factor Cmax = 2, because
  // concentrations are held in units of Cmax. The first-order constants above take dt alone.
  EXPECT_DOUBLE_EQ(f.state.box.chem[1].Kf, 4.0 * dt * 2.0);
  EXPECT_DOUBLE_EQ(f.state.box.chem[1].Kb, 3.0 * dt * 2.0);
  // Rows are species and columns reactions, negative where the species is consumed from left to
  // right. C stands twice on the right of the second reaction, so its entry adds up to 2.
  const int16_t expect[3][2] = {{1, -1}, {-1, -1}, {0, 2}};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 2; ++j) EXPECT_EQ(f.state.stoich[i][j], expect[i][j]) << i << "," << j;
  }
  EXPECT_DOUBLE_EQ(f.state.profiles[0][5], 1.0);
  EXPECT_DOUBLE_EQ(f.state.profiles[2][99], 0.0);
  EXPECT_DOUBLE_EQ(f.state.fast_threshold, dt / 100.0);
}

// In this table NI 1 leaves the choice to the rule, which gives 48 / AM for the modes 2, 3 and 4.
// The entries 6 and 40 replace it and are rounded up to a multiple of 4, so 6 becomes 8 although
// the rule alone would give 12. For Kf 1000 over 0.01 s, Kf times the step time is 10, and the 30
// steps are three per unit of it.
TEST(CalcNi, TechniqueChemistryAndUserValue) {
  struct Case {
    const char* what;
    Technique t;
    int16_t am, ni;
    double kf;
    int16_t expect;
  } cases[] = {
      {"default CV 4/4", Technique::CV, 4, 1, 0, 12},
      {"CV All", Technique::CV, AM_ALL, 1, 0, 40},
      {"CV 2/4", Technique::CV, 2, 1, 0, 24},
      {"CV 3/4", Technique::CV, 3, 1, 0, 16},
      {"CV Linear: the rule of 4/4", Technique::CV, AM_LINEAR, 1, 0, 12},
      {"SWV", Technique::SWV, 4, 1, 0, 24},
      {"CA", Technique::CA, 4, 1, 0, 12},
      {"Kf 1000 1/s: 30 steps, next multiple of 4", Technique::CV, 4, 1, 1000, 32},
      {"user NI 6", Technique::CV, 4, 6, 0, 8},
      {"user NI 40 survives", Technique::CV, 4, 40, 0, 40},
  };
  for (const Case& c : cases) {
    // calc_ni writes its choice back into par.NI, so a shared fixture would hand one case's result
    // to the next as a user value.
    SimFixture f;
    f.model.par.technique = c.t;
    f.model.par.AM = c.am;
    f.model.par.NI = c.ni;
    if (c.kf > 0) {
      f.model.mech.nchem = 1;
      f.model.mech.chem[0] = ChemicalReaction{2, 0, 1, 0, c.kf, 0};
    }
    EXPECT_TRUE(calc_ni(f.model.mech, f.model.conc, f.model.par)) << c.what;
    EXPECT_EQ(f.model.par.NI, c.expect) << c.what;
  }
}

TEST(InitSimul, DroppingMercuryElectrodeArea) {
  SimFixture f;
  f.model.par.WE = ElectrodeKind::DME;
  f.model.par.technique = Technique::SDC;
  f.model.par.AR = 1.0f;  // MF, mg/s
  f.model.par.ST = 1.0;   // drop life, s
  f.set_up();
  // This is iscale for an area of 1 cm^2 with Cmax = 1. Dividing it out leaves the area the set-up
  // worked out from flow rate and drop life.
  const double per_cm2 = f.state.dx * 1.0 / f.state.dt * 0.0964846;
  const double area = f.state.iscale / per_cm2;
  EXPECT_NEAR(area, 1.30e-2, 0.01e-2);
  // 4 pi r^2 sqrt(7/3) of a mercury sphere of 1 mg (density 13.53 g/cm^3).
  const double r = std::cbrt(3.0 * 1e-3 / (4.0 * 3.14159265358979 * 13.5303));
  EXPECT_NEAR(area, 4.0 * 3.14159265358979 * r * r * std::sqrt(7.0 / 3.0), 1e-6);
}

TEST(InitSimul, ResistanceIsClearedWithoutIrCorrection) {
  SimFixture none;
  none.model.par.RU = 5.0f;
  // RU is cleared in the model's own parameters, not just in a copy for the run, so a caller finds
  // 0 there afterwards.
  none.simulate();
  EXPECT_EQ(none.model.par.RU, 0.0f);

  SimFixture entered;
  entered.model.par.IR = IrMode::ResistanceEntered;
  entered.model.par.RU = 5.0f;
  entered.simulate();
  EXPECT_EQ(entered.model.par.RU, 5.0f);
}

TEST(InitSimul, DoubleLayerDecayPerTimeStep) {
  SimFixture f;
  f.model.par.IR = IrMode::DoubleLayer;
  f.model.par.RU = 100.0f;  // 0.1 ohm
  f.model.par.DL = 1e-3f;
  f.set_up();
  // RU is entered in milliohms, hence 0.1 for 100, and the time constant is 0.1 x 1e-3 = 1e-4 s.
  EXPECT_DOUBLE_EQ(f.state.decay, std::exp(-f.state.dt / (0.1 * double(1e-3f))));
  EXPECT_EQ(f.state.icharge, 0.0);
}

// A console row is compared at its full width, so the expected text is filled with blanks to
// kCols. Longer text would be cut.
std::string padded(std::string text) {
  text.resize(Console::kCols, ' ');
  return text;
}

// A grid beyond 97 boxes: six diffusion lengths over an equilibration of 1e9 s need
// L / dx = 6 sqrt(0.45 tsim / dt), about 4.4e6, so e^((NS - 0.5) ln2/6) about 5.4e5
// and NS = 115 (only the set-up runs).
void make_grid_too_large(SimFixture& f) { f.model.par.ET = 1e9f; }

// The set-up of a grid too large: going on, NS is cut to 97; otherwise the run is
// refused with the engine's message.
void set_up_large_grid(SimFixture& f, SimRun& run, bool goes_on) {
  if (goes_on) {
    init_simul(run);
    // The grid is cut to 97, while the observer and the dialogue are told a limit of 100. The two
    // figures are checked separately.
    EXPECT_EQ(f.state.NS, 97);
    return;
  }
  EXPECT_FATAL(init_simul(run), "NS too large [115]\n");
}

TEST(InitSimul, GridTooLargeWithoutConsoleGoesOnWith97) {
  SimFixture f;
  make_grid_too_large(f);
  f.set_up();
  EXPECT_EQ(f.state.NS, 97);
  EXPECT_EQ(f.state.profiles[0][97], 1.0);
}

// The run's policy decides a grid too large; Ask goes to the observer, and Ask with
// no observer to ask goes on.
TEST(InitSimul, GridTooLargeFollowsTheRunsPolicy) {
  struct Answer : RunObserver {
    bool yes = true;
    int asked_ns = 0, asked_max = 0;
    bool continue_with_large_grid(int ns, int max_boxes) override {
      asked_ns = ns;
      asked_max = max_boxes;
      return yes;
    }
  };
  // In the accept and refuse rows the observer would answer the opposite of the policy, so a run
  // that wrongly listened to it would end the wrong way.
  struct Case {
    const char* name;
    LargeGrid policy;
    bool with_observer;
    bool answer;
    bool goes_on;
    bool asked;
  } cases[] = {
      {"accept", LargeGrid::Accept, true, false, true, false},
      {"refuse", LargeGrid::Refuse, true, true, false, false},
      {"ask, yes", LargeGrid::Ask, true, true, true, true},
      {"ask, no", LargeGrid::Ask, true, false, false, true},
      {"ask, nobody to ask", LargeGrid::Ask, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimFixture f;
    make_grid_too_large(f);
    // NP has to be filled in by hand on this path through prepare. The tests that call set_up
    // leave it to the fixture.
    f.model.par.NP = count_points_rounding_times(f.model.par);
    Answer answer;
    answer.yes = c.answer;
    SimRun& run = f.prepare();
    run.large_grid = c.policy;
    run.observer = c.with_observer ? &answer : nullptr;
    set_up_large_grid(f, run, c.goes_on);
    // The observer is given the uncut number of boxes, 115. A 0 means it was not asked.
    EXPECT_EQ(answer.asked_ns, c.asked ? 115 : 0);
    EXPECT_EQ(answer.asked_max, c.asked ? 100 : 0);
  }
}

TEST(InitSimul, GridTooLargeDialogue) {
  for (char answer : {'Y', 'N'}) {
    SimFixture f;
    make_grid_too_large(f);
    TestPresenter presenter;
    Console con;
    Graphics gfx;
    con.set_presenter(&presenter);
    gfx.set_presenter(&presenter);
    gfx.init();
    PlotScale scale;
    PlotContext pc = f.plot_on(gfx, scale);
    // The key is queued before the set-up starts, because the question is put and answered inside
    // init_simul.
    presenter.keys(std::string(1, answer));
    f.model.par.NP = count_points_rounding_times(f.model.par);
    SimRun& run = f.prepare();
    ScreenObserver screen(con, &pc);
    run.observer = &screen;
    run.large_grid = LargeGrid::Ask;
    set_up_large_grid(f, run, answer == 'Y');
    EXPECT_EQ(gfx.active(), answer == 'Y');  // back in graphics only to go on
    EXPECT_EQ(con.row_text(1), padded("NS too large [115]. Max space grid allowed: 100"));
    EXPECT_EQ(con.row_text(2), padded(std::string("Do you want to continue the simulation (Y/N)? ") + answer));
  }
}

// Runs that cannot be simulated are refused before the first time step.
TEST(InitSimul, RefusesWhatCannotBeSimulated) {
  struct Case {
    const char* message;
    void (*spoil)(Model&);
  } cases[] = {
      {"Diffusion coefficients must not all be 0 [Do_Simul].", [](Model& m) { m.mech.D[0] = m.mech.D[1] = 0; }},
      {"Concentrations must not all be 0 [Do_Simul].", [](Model& m) { m.conc[0] = 0; }},
      {"Double layer needs RU and DL above 0 [Do_Simul].",
       [](Model& m) {
         m.par.IR = IrMode::DoubleLayer;
         m.par.RU = 10;
       }},
      {"Double layer needs RU and DL above 0 [Do_Simul].",
       [](Model& m) {
         // The row before sets RU alone and this one DL alone, so a check of just one of them
         // would let one of the rows through.
         m.par.IR = IrMode::DoubleLayer;
         m.par.DL = 1e-6f;
       }},
      {"Chemistry needs more than 32764 time steps per step [Do_Simul].",
       [](Model& m) {
         m.mech.nchem = 1;
         // At three steps per unit, 2e6 x 0.01 s would need 60000 time steps. The limit 32764 is
         // the largest multiple of 4 that fits an int16_t.
         m.mech.chem[0] = ChemicalReaction{2, 0, 1, 0, 2e6, 0};
       }},
      {"Invalid ncycle in Do_Simul\n", [](Model& m) { m.par.segments = 4; }},
      {"Invalid ncycle in Do_Simul\n", [](Model& m) { m.par.segments = 0; }},
      {"Mechanism needs 1 to 20 species, 1 to 10 couples, 0 to 10 reactions [Do_Simul].",
       [](Model& m) { m.mech.nspecies = 0; }},
      {"Mechanism needs 1 to 20 species, 1 to 10 couples, 0 to 10 reactions [Do_Simul].",
       [](Model& m) { m.mech.nredox = 0; }},
      {"Mechanism needs 1 to 20 species, 1 to 10 couples, 0 to 10 reactions [Do_Simul].",
       [](Model& m) { m.mech.nchem = 11; }},
      {"Species number outside the mechanism [Do_Simul].", [](Model& m) { m.mech.redox[0].Red = 3; }},
      {"Species number outside the mechanism [Do_Simul].", [](Model& m) { m.mech.redox[0].Ox = 0; }},
      {"Species number outside the mechanism [Do_Simul].",
       [](Model& m) {
         m.mech.nchem = 1;
         // The default mechanism has two species, so 3 is the first number outside it. A 0 is
         // accepted for an absent second partner, as here, but refused as Ox of a couple.
         m.mech.chem[0] = ChemicalReaction{1, 0, 3, 0, 1, 0};
       }},
      {"Scan increment must be at least 1 mV [Do_Simul].", [](Model& m) { m.par.SI = 0; }},
      {"Step time must be above 0 [Do_Simul].", [](Model& m) { m.par.ST = 0; }},
      {"Condition potential must be set for a condition time [Do_Simul].", [](Model& m) { m.par.CT = 1; }},
      {"Invalid acquisition mode [Do_Simul].", [](Model& m) { m.par.AM = AM_LINEAR + 1; }},
      {"Unknown technique [Do_Simul].", [](Model& m) { m.par.technique = static_cast<Technique>(4); }},
  };
  for (const Case& c : cases) {
    SimFixture f;
    c.spoil(f.model);
    // A marker no run would leave behind: if it is still there after the refusal, the curve was
    // neither cleared nor written.
    f.model.curves.isim[0] = 123.0f;
    f.prepare();
    EXPECT_FATAL(do_simul(f.run), c.message);
    EXPECT_EQ(f.model.curves.isim[0], 123.0f) << "nothing is simulated: " << c.message;
  }
}

}  // namespace
}  // namespace zan
