/*
 * Feeds single command lines to fit_command and checks three things after each: the returned code,
 * the value stored in the model, and the list of parameters selected for fitting. A line starting
 * with o both sets a value and selects it, while the same line without o sets the value and drops
 * any selection of it. The list is spread over parallel arrays that must stay in step: codes and
 * steps in opt, and the values in vertex 0 of the simplex. Refused lines return -1 and are held to
 * a byte-for-byte comparison of the model before and after.
 */
#include "setup/fit_command.h"

#include <cstring>

#include "tests/setup/setup_fixture.h"

namespace zan {
namespace {

// GoogleTest builds a new fixture for each test, so every test starts from the model set up in the
// constructor, and selections never carry over from one test to another.
class FitCommand : public SetupTest {
 protected:
  FitCommand() {
    two_species_one_couple();
    Model& m = model();
    m.mech.nredox = 2;
    m.mech.redox[1] = RedoxCouple{2, 1, 1, 300, 1, 0.5};
    m.mech.nchem = 1;
    // The closing -1 is a negative Kb, which KfClearsANegativeKb needs as its starting point.
    m.mech.chem[0] = ChemicalReaction{2, 0, 1, 0, 1, -1};
    // This mode makes it a simulation run; the best-fit range test switches to FileKind::Sim
    // itself.
    m.mode = FileKind::Mechanism;
  }
  int16_t run(const char* line) { return fit_command(*app, line); }
  const OptimizeList& opt() { return model().opt; }
  double value(int pos) { return model().simplex.vertex[0][pos]; }
  /// A byte copy of the model, to show that a refusal changed nothing.
  std::unique_ptr<Model> snapshot() {
    auto copy = std::make_unique<Model>();
    // Copying raw bytes, padding included, lets memcmp find an untouched model equal. This holds
    // only while Model is trivially copyable.
    std::memcpy(static_cast<void*>(copy.get()), &model(), sizeof(Model));
    return copy;
  }
};

TEST_F(FitCommand, SelectSetsTheValueAndAppendsItsStep) {
  EXPECT_EQ(run("o e 1 -0.25"), 10);
  EXPECT_EQ(model().mech.redox[0].E, -250);
  ASSERT_EQ(opt().count, 1);
  // A code is 8 times the zero-based index plus the kind, and PK_E is kind 0, so e 1 gives 0.
  EXPECT_EQ(opt().codes[0], 0);
  EXPECT_EQ(value(0), -250);
  EXPECT_EQ(opt().steps[0], 30);
  EXPECT_EQ(find_param(opt(), 0, PK_E), 0);

  // A plain set changes the value and removes the selection.
  EXPECT_EQ(run("e 1 -0.3"), PK_E);
  EXPECT_EQ(model().mech.redox[0].E, -300);
  EXPECT_EQ(opt().count, 0);
}

TEST_F(FitCommand, SelectionOrderInPlaceReplacementAndRemoval) {
  EXPECT_EQ(run("o e 1 0.1004"), 10);
  EXPECT_EQ(run("O A 2 0.3"), 10);  // words in any case
  EXPECT_EQ(run("o ke 2 0.01"), 10);
  ASSERT_EQ(opt().count, 3);
  const int16_t codes[] = {0, 8 + PK_A, 8 + PK_KE};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(opt().codes[i], codes[i]) << i;
  EXPECT_DOUBLE_EQ(value(0), 100.4);  // millivolts, not rounded in the list
  EXPECT_EQ(model().mech.redox[0].E, 100);
  EXPECT_DOUBLE_EQ(opt().steps[1], 0.1);
  // The step of a rate constant is a fifth of its value: 0.01 gives 0.002.
  EXPECT_DOUBLE_EQ(opt().steps[2], 0.002);

  // Selecting e 1 again replaces its value and step where it stands.
  EXPECT_EQ(run("o e 1 -0.05"), 10);
  ASSERT_EQ(opt().count, 3);
  EXPECT_EQ(opt().codes[0], 0);
  EXPECT_DOUBLE_EQ(value(0), -50);
  EXPECT_EQ(model().mech.redox[0].E, -50);

  // Removing the middle entry closes the gap: codes, values and steps move down.
  EXPECT_EQ(run("a 2 0.4"), PK_A);
  ASSERT_EQ(opt().count, 2);
  EXPECT_EQ(opt().codes[0], 0);
  // The ke 2 entry has moved from position 2 to 1, so its value and step are now looked up there
  // too.
  EXPECT_EQ(opt().codes[1], 8 + PK_KE);
  EXPECT_DOUBLE_EQ(value(1), 0.01);
  EXPECT_DOUBLE_EQ(opt().steps[1], 0.002);
  EXPECT_EQ(model().mech.redox[1].alpha, 0.4);
  // A plain set of something not selected leaves the list alone.
  EXPECT_EQ(run("kb 1 2"), PK_KB);
  EXPECT_EQ(opt().count, 2);
}

TEST_F(FitCommand, EveryKindStoresItsValueAndStep) {
  struct Case {
    const char* line;
    int kind;
    double list_value, step;
  } cases[] = {
      {"o ke 1 0.5", PK_KE, 0.5, 0.1}, {"o a 1 0.25", PK_A, 0.25, 0.1}, {"o n 1 2.7", PK_N, 2.7, 1},
      {"o kf 1 10", PK_KF, 10, 2},     {"o kb 1 4", PK_KB, 4, 0.8},     {"o d 2 2e-5", PK_D, 2e-5, 4e-6},
      {"o c 2 0.5", PK_C, 0.5, 0.1},   {"o kf 1 0", PK_KF, 0, 0},  // a step of 0
  };
  for (const auto& c : cases) {
    // Resetting the count is enough to empty the list, so each case lands at position 0.
    model().opt.count = 0;
    ASSERT_EQ(run(c.line), 10) << c.line;
    ASSERT_EQ(opt().count, 1) << c.line;
    // The remainder drops the index part of the code: d 2 is 8 + PK_D and leaves PK_D.
    EXPECT_EQ(opt().codes[0] % 8, c.kind) << c.line;
    EXPECT_DOUBLE_EQ(value(0), c.list_value) << c.line;
    EXPECT_DOUBLE_EQ(opt().steps[0], c.step) << c.line;
  }
  const Model& m = model();
  EXPECT_EQ(m.mech.redox[0].Ke, 0.5);
  EXPECT_EQ(m.mech.redox[0].alpha, 0.25);
  EXPECT_EQ(m.mech.redox[0].n, 2);  // truncated
  EXPECT_EQ(m.mech.chem[0].Kf, 0);
  EXPECT_EQ(m.mech.chem[0].Kb, 4);
  EXPECT_EQ(m.mech.D[1], 2e-5f);
  EXPECT_EQ(m.conc[1], 0.5);
}

TEST_F(FitCommand, KfClearsANegativeKb) {
  ASSERT_LT(model().mech.chem[0].Kb, 0);
  EXPECT_EQ(run("kf 1 3"), PK_KF);
  EXPECT_EQ(model().mech.chem[0].Kf, 3);
  EXPECT_EQ(model().mech.chem[0].Kb, 0);
}

TEST_F(FitCommand, RefusalsChangeNothing) {
  // One selection is made first, so the comparisons also show that a refusal leaves a filled list
  // alone.
  ASSERT_EQ(run("o e 2 0.1"), 10);
  // The lines cover values out of range, indices outside the two couples, two species and one
  // reaction, missing or unreadable numbers, and unknown words. Alpha must lie strictly between 0
  // and 1, and ke must be above 0, although kf accepts 0.
  for (const char* line :
       {"ke 1 0",      "a 1 1",    "a 1 0",     "n 1 0.5",  "n 1 40000", "d 1 0",    "e 1 31",
        "e 1 -30.001", "d 1 1e39", "d 1 1e-50",  // beyond the 32-bit D: an infinity, a zero
        "kf 1",        "kf 1 -1",  "kb 1 -0.1", "c 1 -1",   "c 3 0.5",   "c 0 0.5",  "e 3 0.1",
        "kf 2 1",      "e -1 0.1", "e x 0.1",   "e 1 x",    "ke 1 inf",  "ke 1 nan", "ke 1 1e400",
        "r",           "o",        "o ex",      "o o",      "o sa",      "o r",      "",
        "   ",         "zz 1 1",   "oe 1 0.1",  "ee 1 0.1", "o e 3 0.1", "o e 1",    "o c 3 0.5"}) {
    auto before = snapshot();
    EXPECT_EQ(run(line), -1) << '"' << line << '"';
    EXPECT_EQ(std::memcmp(before.get(), &model(), sizeof(Model)), 0) << '"' << line << '"';
  }
}

TEST_F(FitCommand, LeavingAndScaling) {
  EXPECT_EQ(run("ex"), 8);
  EXPECT_EQ(run("EX e 1 junk"), 8);  // the rest of the line is not looked at
  EXPECT_EQ(run("sa"), 9);
  EXPECT_EQ(run("  sa anything"), 9);

  // Slope, intercept and flag start away from their defaults so that the reset by a bare sf is
  // visible.
  model().scale.slope = 3;
  model().scale.intcp = 2;
  model().scale.scaled = 1;
  EXPECT_EQ(run("sf"), 12);
  EXPECT_EQ(model().scale.scaled, 0);
  EXPECT_EQ(model().scale.slope, 1.0f);
  EXPECT_EQ(model().scale.intcp, 0.0f);
  EXPECT_EQ(run("sf 1"), 12);
  EXPECT_EQ(model().scale.scaled, 1);
  EXPECT_EQ(run("SF 0"), 12);
  EXPECT_EQ(model().scale.scaled, 0);
  EXPECT_EQ(run("o sf 1"), 12);  // acts as sf 1
  EXPECT_EQ(model().scale.scaled, 1);
  EXPECT_EQ(opt().count, 0);
}

TEST_F(FitCommand, RangeCommandDoesNothingInASimulationRun) {
  auto before = snapshot();
  EXPECT_EQ(run("r 1"), 10);
  EXPECT_EQ(std::memcmp(before.get(), &model(), sizeof(Model)), 0);
  EXPECT_EQ(keys.keys_left(), 0u);
}

TEST_F(FitCommand, RangeCommandInABestFitRun) {
  Model& m = model();
  m.mode = FileKind::Sim;
  m.curves.nexp = 50;
  for (int i = 0; i < 50; ++i) {
    m.curves.epot[i] = static_cast<int16_t>(-2 * i);
    m.curves.iexp[i] = static_cast<float>(i) * 1e-8f;
  }
  // Without ranges, r opens the editor on a new whole-curve range 1.
  keys.keys(" \x1b");  // leave the help text, then the editor
  // With no ranges defined the number is not checked: r 4 still creates range 1.
  EXPECT_EQ(run("r 4"), 10);
  EXPECT_EQ(keys.keys_left(), 0u);
  ASSERT_EQ(m.ranges.nranges, 1);
  EXPECT_EQ(m.ranges.lo[0], 0);
  // hi equals the point count, one more than the last index, 49.
  EXPECT_EQ(m.ranges.hi[0], 50);
  EXPECT_EQ(row(1).substr(0, 47), "You are modifying the optimization range No.  1");

  m.ranges.nranges = 2;
  m.ranges.lo[1] = 5;
  m.ranges.hi[1] = 20;
  EXPECT_EQ(run("r 3"), -1);
  EXPECT_EQ(run("r"), -1);
  // 4294967297 is 2^32 + 1, which would become 1 if cut to 32 bits.
  EXPECT_EQ(run("r 4294967297"), -1);  // no wrap-around onto range 1
  keys.keys(" \x1b");
  EXPECT_EQ(run("r 2"), 10);
  EXPECT_EQ(row(1).substr(0, 67), "You are modifying the optimization range No.  2 [lo:   5, hi:  20].");
  EXPECT_EQ(keys.keys_left(), 0u);
}

TEST_F(FitCommand, ATwentyFirstSelectionIsRefused) {
  Model& m = model();
  // Twenty species give enough distinct concentrations to fill the list.
  m.mech.nspecies = 20;
  for (int k = 1; k <= 20; ++k) {
    std::string line = "o c " + std::to_string(k) + " 0.1";
    ASSERT_EQ(run(line.c_str()), 10) << line;
  }
  ASSERT_EQ(opt().count, MAX_PARAMS);
  auto before = snapshot();
  EXPECT_EQ(run("o d 1 2e-5"), -1);
  EXPECT_EQ(std::memcmp(before.get(), &model(), sizeof(Model)), 0);
  // A selected entry can still be replaced, and a removal makes room again.
  EXPECT_EQ(run("o c 5 0.2"), 10);
  // c 5 was the fifth selection, so its new value stands at position 4.
  EXPECT_EQ(value(4), 0.2);
  EXPECT_EQ(run("c 1 0.3"), PK_C);
  EXPECT_EQ(run("o d 1 2e-5"), 10);
  // Removing c 1 moved the other 19 entries down, so d 1 is appended in the last slot.
  EXPECT_EQ(opt().codes[MAX_PARAMS - 1], PK_D);
}

}  // namespace
}  // namespace zan

namespace zan {
namespace {

using FitStartsCommand = FitCommand;

TEST_F(FitStartsCommand, MsSetsTheStartsOfAFitWithinOneToSixtyFour) {
  EXPECT_EQ(app->fit_starts, 1);
  EXPECT_EQ(run("ms 4"), SETUP_STARTS);
  EXPECT_EQ(app->fit_starts, 4);
  EXPECT_EQ(run("MS 64"), SETUP_STARTS);
  EXPECT_EQ(app->fit_starts, 64);
  for (const char* line : {"ms", "ms 0", "ms 65", "ms -2", "ms x", "o ms 0"}) {
    auto before = snapshot();
    EXPECT_EQ(run(line), -1) << line;
    // fit_starts belongs to app, outside the model, so the byte comparison cannot cover it and it
    // is checked separately.
    EXPECT_EQ(app->fit_starts, 64) << line;
    EXPECT_EQ(std::memcmp(before.get(), &model(), sizeof(Model)), 0) << line;
  }
  EXPECT_EQ(run("o ms 2"), SETUP_STARTS);  // as "o sf 1" acts as "sf 1"
  EXPECT_EQ(app->fit_starts, 2);
  EXPECT_EQ(run("ms 1"), SETUP_STARTS);
  EXPECT_EQ(app->fit_starts, 1);
  EXPECT_EQ(opt().count, 0);
}

}  // namespace
}  // namespace zan
