// What a fit is refused for before it simulates anything, and the vertices it never
// simulates.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fit/fit_checks.h"
#include "fit/single_fit.h"
#include "fit/starting_simplex.h"
#include "tests/engine/sim_fixture.h"

namespace zan {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

OptimizeList one(int16_t code) {
  OptimizeList opt;
  opt.count = 1;
  opt.codes[0] = code;
  return opt;
}

TEST(FitRefusal, ParameterTheMechanismHasNot) {
  Mechanism mech;
  mech.nspecies = 2;
  mech.nredox = 1;
  mech.nchem = 0;
  struct Case {
    int16_t code;
    const char* message;
  } cases[] = {
      {8 * 0 + PK_E, ""},
      {8 * 1 + PK_E, "Cannot fit: E of couple 2 is selected; the mechanism has no couple 2."},
      {8 * 0 + PK_KF, "Cannot fit: Kf of reaction 1 is selected; the mechanism has no reaction 1."},
      {8 * 0 + PK_KB, "Cannot fit: Kb of reaction 1 is selected; the mechanism has no reaction 1."},
      {8 * 1 + PK_D, ""},
      {8 * 2 + PK_C, "Cannot fit: conc of species 3 is selected; the mechanism has no species 3."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(selection_refusal(one(c.code), mech), c.message) << c.code;
  }
  // The first entry that is wrong is named, wherever it stands.
  OptimizeList two = one(8 * 0 + PK_KE);
  two.count = 2;
  two.codes[1] = 8 * 4 + PK_N;
  EXPECT_EQ(selection_refusal(two, mech), "Cannot fit: n of couple 5 is selected; the mechanism has no couple 5.");
}

TEST(FitRefusal, VertexValuesFieldsCannotHold) {
  struct Case {
    int16_t code;
    int row;
    double v;
    const char* message;
  } cases[] = {
      {PK_E, 1, kNaN, "Cannot fit: vertex 2 holds nan for E of couple 1: out of range."},
      {PK_E, 0, 1e308, "Cannot fit: vertex 1 holds 1e+308 for E of couple 1: out of range."},
      {PK_E, 1, 32767.9, ""},  // truncated to 32767 mV
      {PK_E, 1, -32769, "Cannot fit: vertex 2 holds -32769 for E of couple 1: out of range."},
      {PK_N, 1, 40000, "Cannot fit: vertex 2 holds 40000 for n of couple 1: out of range."},
      {8 + PK_D, 1, 1e300, "Cannot fit: vertex 2 holds 1e+300 for D of species 2: out of range."},
      {PK_KE, 1, kInf, "Cannot fit: vertex 2 holds inf for Ke of couple 1: out of range."},
      {PK_KE, 1, 1e300, ""},  // a 64-bit field: possible, if absurd
  };
  for (const Case& c : cases) {
    OptimizeList opt = one(c.code);
    Simplex s;
    s.vertex[0][0] = 1;
    s.vertex[1][0] = 1;
    s.vertex[c.row][0] = c.v;
    EXPECT_EQ(simplex_refusal(opt, s), c.message) << c.code << " " << c.v;
  }
}

TEST(FitRefusal, SimplexWithoutAPossibleVertex) {
  // Kf selected at 0 gets a step of 0: every vertex is 0, none can be simulated.
  OptimizeList opt = one(PK_KF);
  Simplex s;
  build_starting_simplex(opt, s);
  EXPECT_EQ(simplex_refusal(opt, s), "Cannot fit: Kf of reaction 1 = 0; it must be above 0.");
  // alpha 0.95 and a step of 0.1: the second vertex is impossible, the first is not.
  OptimizeList a = one(PK_A);
  a.steps[0] = 0.1;
  Simplex sa;
  sa.vertex[0][0] = 0.95;
  build_starting_simplex(a, sa);
  EXPECT_EQ(simplex_refusal(a, sa), "");
  sa.vertex[0][0] = 1.05;
  EXPECT_EQ(simplex_refusal(a, sa), "Cannot fit: alpha of couple 1 = 1.05; it must be between 0 and 1.");
  OptimizeList c = one(PK_C);
  Simplex sc;
  sc.vertex[0][0] = sc.vertex[1][0] = -1;
  EXPECT_EQ(simplex_refusal(c, sc), "Cannot fit: conc of species 1 = -1 mM; it must be above 0.");
}

TEST(FitRefusal, RangesWithoutTwoPoints) {
  FitRange r;
  EXPECT_EQ(range_refusal(r, 100, 100, 0),
            "Cannot fit: there is no optimisation range (the command r 1 makes one).");
  const std::string few = "Cannot fit: the optimisation ranges cover fewer than two points.";
  struct Case {
    int lo, hi, nexp, np, first;
    bool refused;
  } cases[] = {
      {0, 99, 100, 100, 0, false}, {5, 5, 100, 100, 0, true},
      {5, 6, 100, 100, 0, true},   {5, 7, 100, 100, 0, false},
      {98, 200, 99, 100, 0, true},  // one point below nexp
      {0, 100, 100, 1, 0, true},    // the simulation has one point
      {0, 10, 100, 100, 10, true},  // a CA's lead-in alone holds no measurement
      {0, 11, 100, 100, 10, true}, {0, 12, 100, 100, 10, false},
      {0, 2, 100, 100, 1, true},  // a later cycle's point 0 does not count
  };
  for (const Case& c : cases) {
    r.nranges = 1;
    r.lo[0] = static_cast<int16_t>(c.lo);
    r.hi[0] = static_cast<int16_t>(c.hi);
    EXPECT_EQ(range_refusal(r, c.nexp, c.np, c.first), c.refused ? few : "") << c.lo << " " << c.hi;
  }
  // Two ranges of one point each make two points.
  r.nranges = 2;
  r.lo[0] = 3, r.hi[0] = 4, r.lo[1] = 8, r.hi[1] = 9;
  EXPECT_EQ(range_refusal(r, 100, 100, 0), "");
}

TEST(FitRefusal, CurvesThatDoNotPairUp) {
  auto measured = std::make_unique<CurveBuffers>();
  int16_t simulated[10];
  measured->nexp = 10;
  for (int j = 0; j < 10; ++j) simulated[j] = measured->eexp[j] = static_cast<int16_t>(-10 * j);
  EXPECT_EQ(curve_refusal(*measured, 9, simulated),
            "Cannot fit: the simulation has 9 points and the measured curve 10.");
  // Potentials unknown (a fit file): only the counts are compared.
  simulated[4] = 7;
  EXPECT_EQ(curve_refusal(*measured, 10, simulated), "");
  measured->eexp_known = 1;
  EXPECT_EQ(curve_refusal(*measured, 10, simulated),
            "Cannot fit: point 5 is at 7 mV simulated and at -40 mV measured.");
  simulated[4] = -40;
  EXPECT_EQ(curve_refusal(*measured, 10, simulated), "");
}

// The potentials of the programme walked without time steps are those a full run
// writes, for every technique and a run of several cycles.
TEST(ProgrammePotentials, AreThoseOfTheFullSimulation) {
  struct Case {
    Technique t;
    int segments, nc, sc, am;
  } cases[] = {
      {Technique::CV, 2, 1, 1, 4},  {Technique::CV, 2, 1, 1, AM_ALL}, {Technique::CV, 3, 3, 2, 4},
      {Technique::SWV, 1, 1, 1, 4}, {Technique::SWV, 2, 1, 1, 4},     {Technique::SDC, 1, 1, 1, 4},
      {Technique::CA, 2, 1, 1, 4},
  };
  for (const Case& c : cases) {
    test::SimFixture e;
    ExperimentParameters& p = e.model.par;
    p.technique = c.t;
    p.segments = static_cast<int16_t>(c.segments);
    p.SI = 10;
    p.NC = static_cast<int16_t>(c.nc);
    p.SC = static_cast<int16_t>(c.sc);
    p.AM = static_cast<int16_t>(c.am);
    if (c.segments == 1) p.FP = -1000;
    if (c.segments == 3) p.V2 = -200;
    if (c.t == Technique::CA) p.VD = 0.2f, p.ST = 0.01;
    if (c.t == Technique::SDC) p.ST = 0.5;
    p.NP = count_points_rounding_times(p);
    auto epot = std::make_unique<int16_t[]>(MAX_POINTS + 1);
    e.model.curves.isim[3] = 42;
    const int np = programme_potentials(e.model, epot.get());
    EXPECT_EQ(e.model.curves.isim[3], 42);  // the model's curves are not touched
    e.simulate();
    ASSERT_EQ(np, e.model.par.NP);
    ASSERT_GT(np, 10) << static_cast<int>(c.t);
    for (int j = 0; j < np; ++j) {
      ASSERT_EQ(epot[j], e.model.curves.epot[j]) << "point " << j << " technique " << static_cast<int>(c.t);
    }
  }
}

TEST(PossibleValues, ByKind) {
  struct Case {
    int16_t code;
    double v;
    bool possible;
  } cases[] = {
      {PK_KE, 0, false},    {PK_KE, -1e-3, false}, {PK_KE, 1e-9, true}, {PK_A, 0, false},    {PK_A, 1, false},
      {PK_A, 0.999, true},  {PK_KF, 0, false},     {PK_KB, -2, false},  {PK_KF, 1e-3, true}, {PK_D, 0, false},
      {PK_D, 1e-50, false}, {PK_D, 1e-6, true},    {PK_C, 0, false},    {PK_C, 0.1, true},   {PK_N, 0.99, false},
      {PK_N, 1.5, true},    {PK_E, -30000, true},  {PK_E, kNaN, false},
  };
  for (const Case& c : cases) {
    OptimizeList opt = one(c.code);
    Simplex s;
    s.vertex[0][0] = c.v;
    EXPECT_EQ(impossible_column(opt, s, 0) < 0, c.possible) << c.code << " " << c.v;
  }
}

TEST(ApplyVertex, SkipsValuesItsFieldsCannotHold) {
  OptimizeList opt;
  opt.count = 3;
  opt.codes[0] = PK_E;
  opt.codes[1] = PK_N;
  opt.codes[2] = PK_D;
  Simplex s;
  s.vertex[0][0] = kNaN;
  s.vertex[0][1] = 1e308;
  s.vertex[0][2] = 1e300;
  Mechanism copy;
  copy.redox[0].E = -500;
  copy.D[0] = 1e-5f;
  double conc[MAX_SPECIES] = {};
  apply_vertex(opt, s, 0, copy, conc);
  EXPECT_EQ(copy.redox[0].E, -500);
  EXPECT_EQ(copy.redox[0].n, 1);
  EXPECT_EQ(copy.D[0], 1e-5f);
}

TEST(StartingSimplex, ResumedSelectionChangedIsRebuiltAroundTheBestVertex) {
  // A resumed fit of E (mV) and Ke: row 2 is its best vertex.
  ResumedFit r;
  r.opt.count = 2;
  r.opt.codes[0] = PK_E;
  r.opt.codes[1] = PK_KE;
  r.opt.steps[0] = 30;
  r.opt.steps[1] = 0.002;
  const double rows[3][2] = {{-450, 0.01}, {-480, 0.012}, {-495, 0.009}};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 2; ++k) r.simplex.vertex[i][k] = rows[i][k];
  r.simplex.best = 2;

  // Unchanged: the stored simplex stays.
  OptimizeList opt = r.opt;
  Simplex s = r.simplex;
  EXPECT_FALSE(rebuild_for_new_selection(r, opt, s));
  EXPECT_EQ(s.vertex[1][0], -480);

  // alpha added (typed 0.4, step 0.1): rows around the best (-495, 0.009, 0.4).
  opt.count = 3;
  opt.codes[2] = PK_A;
  opt.steps[2] = 0.1;
  s.vertex[0][2] = 0.4;
  ASSERT_TRUE(rebuild_for_new_selection(r, opt, s));
  const double added[4][3] = {{-495, 0.009, 0.4}, {-465, 0.009, 0.4}, {-495, 0.011, 0.4}, {-495, 0.009, 0.5}};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(s.vertex[i][k], added[i][k]) << i << k;
  EXPECT_EQ(s.best, 0);

  // E removed: Ke moves down to entry 0 with its row-0 value, and starts from the best.
  opt = r.opt;
  s = r.simplex;
  opt.count = 1;
  opt.codes[0] = PK_KE;
  opt.steps[0] = 0.002;
  s.vertex[0][0] = 0.01;
  ASSERT_TRUE(rebuild_for_new_selection(r, opt, s));
  EXPECT_DOUBLE_EQ(s.vertex[0][0], 0.009);
  EXPECT_DOUBLE_EQ(s.vertex[1][0], 0.011);

  // E selected again at -0.3 V (row 0 holds the new value): it starts from there.
  opt = r.opt;
  s = r.simplex;
  s.vertex[0][0] = -300;
  ASSERT_TRUE(rebuild_for_new_selection(r, opt, s));
  EXPECT_EQ(s.vertex[0][0], -300);
  EXPECT_DOUBLE_EQ(s.vertex[0][1], 0.009);
  EXPECT_EQ(s.vertex[1][0], -270);
}

}  // namespace
}  // namespace zan
