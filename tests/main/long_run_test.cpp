// Long runs at a terminal: announced before they start with the time they will take,
// declinable, and stopped by Esc while they run, back at the parameter screen with
// nothing saved. A script is told the time and is not asked.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <regex>

#include "base/fatal_error.h"
#include "engine/run_rate.h"
#include "engine/run_size.h"
#include "main/main_flow.h"
#include "model/calc_ni.h"
#include "setup/screens.h"
#include "tests/setup/setup_fixture.h"

namespace zan {
namespace {

class LongRun : public SetupTest {
 protected:
  void SetUp() override {
    old_dir = std::filesystem::current_path();
    dir = std::filesystem::temp_directory_path() / ("zan_longrun_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(std::filesystem::path(ZAN_SOURCE_DIR) / "examples" / "revers.mec",
                               dir / "revers.mec");
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    std::filesystem::current_path(old_dir);
    std::filesystem::remove_all(dir);
  }
  /// The whole session on revers.mec until the keys end.
  void session() { EXPECT_THROW(main_flow(*app, true, "revers.mec"), FatalError); }
  /// True when some row of the console matches.
  bool shown(const std::string& pattern) {
    for (int r = 1; r <= 25; ++r)
      if (std::regex_search(con().row_text(r), std::regex(pattern))) return true;
    return false;
  }

  std::filesystem::path old_dir, dir;
};

TEST_F(LongRun, EscDuringARunReturnsToTheParameterScreen) {
  keys.set_keys_waiting(true);  // a person at a terminal
  keys.set_interactive(true);
  keys.line("ex");
  keys.line("RUN");
  keys.keys("\x1b");  // typed while the curve is drawn
  session();
  // The parameter screen again (not the mechanism screen), and no curve saved.
  EXPECT_EQ(row(20), "Command, CV, SWV, CA, SDC or RUN to start simulation");
  EXPECT_FALSE(std::filesystem::exists(dir / "revers.sim"));
  // The run ended at its first point: the rest of the curve holds no current.
  EXPECT_EQ(model().curves.isim[500], 0.0f);
}

TEST_F(LongRun, AnnouncedAndDeclinableAtATerminal) {
  // A vertex delay of 1e7 s: some 1e12 box updates, far beyond 10 s on any machine.
  keys.set_keys_waiting(true);
  keys.set_interactive(true);
  keys.line("ex");
  keys.line("VD 1e7");
  keys.line("RUN");
  session();  // the keys end at the question
  EXPECT_TRUE(shown("^This run takes about [0-9]+ s; Esc stops it\\.")) << con().row_text(23);
  EXPECT_TRUE(shown("^Do you want to start it \\(Y/N\\)\\? "));
  EXPECT_GT(estimated_run_seconds(model().mech, model().conc, model().par), 10);
  EXPECT_TRUE(box_update_rate_measured());

  // N: the parameter screen stays, and nothing runs.
  keys.line("ex");
  keys.line("VD 1e7");
  keys.line("RUN");
  keys.keys("N");
  session();
  EXPECT_EQ(row(20), "Command, CV, SWV, CA, SDC or RUN to start simulation");
  EXPECT_FALSE(shown("This run takes about"));
}

TEST_F(LongRun, AScriptIsToldAndNotAsked) {
  two_species_one_couple();
  model().mode = FileKind::Mechanism;
  keys.line("VD 1e7");
  keys.line("RUN");
  parameter_screen(*app);  // left for the run without a question
  EXPECT_EQ(keys.keys_left(), 0u);
  EXPECT_TRUE(shown("^This run takes about [0-9]+ s\\.$|^This run takes about [0-9]+ s\\. "));
  EXPECT_FALSE(shown("Esc stops it|Do you want to start it"));
}

TEST_F(LongRun, ShortRunsAreNotAnnouncedNorTimedBeforehand) {
  // The machine's rate is measured once per process: ctest runs each test in a
  // process of its own, a whole run of the test binary may have measured it already.
  if (box_update_rate_measured()) GTEST_SKIP() << "the rate was measured by an earlier test";
  keys.set_keys_waiting(true);
  keys.set_interactive(true);
  keys.line("ex");
  keys.line("RUN");
  session();  // the keys end at the plot
  EXPECT_FALSE(shown("This run takes about"));
  // A default CV is under a million box updates, a fraction of a millisecond: timing
  // sample runs to estimate it would cost many times the run itself.
  EXPECT_FALSE(box_update_rate_measured());
  EXPECT_EQ(estimated_seconds_beyond(10, model().mech, model().conc, model().par), 0);
  EXPECT_FALSE(box_update_rate_measured());
}

TEST_F(LongRun, OnlyARunThatASlowMachineCannotDoInTheTimeIsEstimated) {
  // The box updates of a CV grow with its vertex delay: with 1 s of delay about a
  // million (0.01 s at the slowest rate allowed for), with 1e5 s some 2e10.
  two_species_one_couple();
  ExperimentParameters& p = model().par;
  p.VD = 1;
  EXPECT_EQ(estimated_seconds_beyond(10, model().mech, model().conc, p), 0);
  p.VD = 1e5;
  const double seconds = estimated_seconds_beyond(10, model().mech, model().conc, p);
  EXPECT_TRUE(box_update_rate_measured());
  EXPECT_DOUBLE_EQ(seconds, estimated_run_seconds(model().mech, model().conc, p));
  EXPECT_GT(seconds, 0);
}

TEST_F(LongRun, AnAccuracyTargetIsEstimatedByTheTwoRunsItAlwaysMakes) {
  // A target runs at the NI rule's value and at twice that (a typed NI gives way to
  // it); the announcement counts both.
  two_species_one_couple();
  const Mechanism& mech = model().mech;
  ExperimentParameters p = model().par;
  p.VD = 1e5;
  p.NP = count_points_rounding_times(p);
  ExperimentParameters rule = p;
  rule.NI = 1;
  calc_ni(mech, model().conc, rule);
  ExperimentParameters twice = rule;
  twice.NI = static_cast<int16_t>(2 * rule.NI);
  const double one = run_size(mech, rule).box_updates;
  const double both = one + run_size(mech, twice).box_updates;
  EXPECT_GT(both, 3 * one);  // the finer run's grid has more boxes too
  const double seconds_one = estimated_run_seconds(mech, model().conc, rule);
  p.NI = 200;
  p.AC = 1;
  EXPECT_NEAR(estimated_run_seconds(mech, model().conc, p), seconds_one * both / one,
              1e-9 * seconds_one * both / one);
}

}  // namespace
}  // namespace zan
