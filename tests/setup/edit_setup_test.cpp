// The set-up dialogue end to end on the test console: the mechanism screen's results,
// the parameter screen's commands and warnings, and what is saved on leaving.
#include "setup/edit_setup.h"

#include <unistd.h>

#include <filesystem>
#include <regex>

#include "base/fatal_error.h"
#include "engine/run_checks.h"
#include "files/mechanism_file.h"
#include "tests/setup/setup_fixture.h"

namespace zan {
namespace {

class EditSetup : public SetupTest {
 protected:
  void SetUp() override {
    two_species_one_couple();
    model().mode = FileKind::Mechanism;
    old_dir = std::filesystem::current_path();
    dir = std::filesystem::temp_directory_path() / ("zan_setup_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    std::filesystem::current_path(old_dir);
    std::filesystem::remove_all(dir);
  }
  int16_t run(std::string& name) { return edit_setup(*app, name); }
  ExperimentParameters& par() { return model().par; }
  /// True when every cell of the text on row is blinking white.
  bool blinking(int row, const std::string& s) {
    size_t col = con().row_text(row).find(s);
    return col != std::string::npos && attr_run(static_cast<int>(col) + 1, row, static_cast<int>(s.size()), 0x8F);
  }

  std::filesystem::path old_dir, dir;
};

TEST_F(EditSetup, ExInASimulationRunShowsTheParametersAndWritesNothing) {
  keys.line("ex");
  keys.line("RUN");
  std::string name = "revers.mec";
  EXPECT_EQ(run(name), 8);
  EXPECT_EQ(keys.keys_left(), 0u);
  EXPECT_EQ(text(28, 1, 24), "/* Cyclic Voltammetry */");
  EXPECT_FALSE(std::filesystem::exists("revers.mec"));
  EXPECT_STREQ(par().date, "");
  EXPECT_EQ(keys.bells(), 0);
}

TEST_F(EditSetup, SaWithoutANameAsksForOneThenStampsAndWrites) {
  keys.line("sa");
  keys.line("mine");
  keys.line("RUN");
  std::string name;
  EXPECT_EQ(run(name), 9);
  EXPECT_EQ(name, "mine.mec");
  EXPECT_EQ(keys.keys_left(), 0u);
  EXPECT_TRUE(std::regex_match(par().date, std::regex(R"((0[1-9]|1[0-2])-[0-3]\d-\d\d)")));
  EXPECT_TRUE(std::regex_match(par().time, std::regex(R"([0-2]\d:[0-5]\d:[0-6]\d)")));
  ASSERT_TRUE(std::filesystem::exists("mine.mec"));
  auto back = std::make_unique<Model>();
  back->mode = FileKind::Mechanism;
  get_mechanism(*back, "mine.mec");
  EXPECT_STREQ(back->par.date, par().date);
  EXPECT_STREQ(back->par.time, par().time);
  EXPECT_EQ(back->mech.redox[0].E, -200);

  // With a name, sa writes to it without asking.
  keys.line("sa");
  keys.line("RUN");
  name = "other.mec";
  EXPECT_EQ(run(name), 9);
  EXPECT_TRUE(std::filesystem::exists("other.mec"));
  EXPECT_EQ(keys.keys_left(), 0u);
}

TEST_F(EditSetup, BestFitRunLeavesAtOnceWithNothingSelectedAndSavesOtherwise) {
  model().mode = FileKind::Sim;
  keys.line("ex");
  std::string name = "data.mec";
  EXPECT_EQ(run(name), 8);
  EXPECT_EQ(keys.keys_left(), 0u);
  EXPECT_EQ(text(32, 1, 15), "/* Mechanism */");  // no parameter screen
  EXPECT_FALSE(std::filesystem::exists("data.mec"));

  // Selecting is no warning in a best-fit run; leaving shows the parameters and saves.
  keys.line("o e 1 -0.25");
  keys.line("ex");
  keys.line("RUN");
  EXPECT_EQ(run(name), 8);
  EXPECT_EQ(keys.keys_left(), 0u);
  EXPECT_EQ(keys.bells(), 0);
  EXPECT_TRUE(std::filesystem::exists("data.mec"));
  EXPECT_NE(par().date[0], '\0');
}

TEST_F(EditSetup, MechanismScreenWarnings) {
  keys.line("");  // empty line
  keys.keys("k");
  keys.line("zz 1 2");
  keys.keys("k");
  keys.line("o e 1 -0.25");  // selected in a simulation run: warned, but made
  keys.keys("k");
  keys.line("r 1");  // the same warning; nothing else happens
  keys.keys("k");
  keys.line("ex");
  keys.line("RUN");
  std::string name = "w.mec";
  EXPECT_EQ(run(name), 8);
  EXPECT_EQ(keys.bells(), 4);
  EXPECT_EQ(model().opt.count, 1);
  EXPECT_EQ(model().mech.redox[0].E, -250);
  EXPECT_EQ(keys.keys_left(), 0u);
}

// An extended key that answers "Strike a key" is taken whole: its code is not typed
// into the next command (which would read "Kex" and warn a second time).
TEST_F(EditSetup, AnExtendedKeyAtAWarningIsTakenWhole) {
  for (int code : {75, 77, 83, 120}) {
    keys.line("zz");
    keys.extended(code);
    keys.line("ex");
    keys.line("QQ");
    keys.extended(code);
    keys.line("RUN");
    const int bells = keys.bells();
    std::string name = "x.mec";
    EXPECT_EQ(run(name), 8) << code;
    EXPECT_EQ(keys.bells(), bells + 2) << code;
    EXPECT_EQ(keys.keys_left(), 0u) << code;
  }
}

TEST_F(EditSetup, WarningTextsBlinkWhereTheCursorStands) {
  struct Case {
    const char* line;
    std::string shown;
  } cases[] = {
      {"", "Command Error    ...Strike a key..."},
      {"e 1 99", "Command Error    ...Strike a key..."},
      {"o e 1 0.1", "Warning: Optimize in non Best-Fit mode."},
  };
  for (const auto& c : cases) {
    keys.line(c.line);
    // Input ends while the warning waits for its key: the screen stays as it is.
    EXPECT_THROW(
        {
          std::string name = "x.mec";
          run(name);
        },
        FatalError);
    // The warning stands below the prompt line, where the echo of Enter left the cursor.
    EXPECT_TRUE(blinking(13, c.shown)) << c.line << "|" << con().row_text(13);
  }
}

TEST_F(EditSetup, ParameterScreenWarnings) {
  struct Case {
    const char* line;
    std::string shown;
  } cases[] = {
      {"", "Command Error    ...Strike a key..."},        {"QQ 1", "Command Error    ...Strike a key..."},
      {"SR 0", "Command Error    ...Strike a key..."},    {"NP 5", "You can't modify  NP parameter."},
      {"AM 0", "Too many points!    ...Strike a key..."},
  };
  for (const auto& c : cases) {
    keys.line("ex");
    keys.line(c.line);
    const int bells = keys.bells();
    EXPECT_THROW(
        {
          std::string name = "x.mec";
          run(name);
        },
        FatalError);
    // Below the "Command: " line.
    EXPECT_TRUE(blinking(23, c.shown)) << c.line << "|" << con().row_text(23);
    EXPECT_EQ(keys.bells(), bells + 1) << c.line;
    par() = ExperimentParameters();
  }
}

TEST_F(EditSetup, TooManyPointsHoldsRunUntilTheCountFits) {
  keys.line("ex");
  keys.line("AM 0");  // 4004 points: warned
  keys.keys("k");
  keys.line("RUN");  // warned again, does not leave
  keys.keys("k");
  keys.line("RUN");
  keys.keys("k");
  keys.line("AM 4");
  keys.line("RUN");
  std::string name = "x.mec";
  EXPECT_EQ(run(name), 8);
  EXPECT_EQ(keys.keys_left(), 0u);
  EXPECT_EQ(keys.bells(), 3);
  EXPECT_EQ(par().NP, 1001);
  EXPECT_EQ(par().AM, 4);
}

// RUN with a value that would poison the run names it and stays on the screen; the
// mended value lets the run start.
TEST_F(EditSetup, RunIsRefusedWhileAValueWouldPoisonIt) {
  struct Case {
    std::vector<const char*> lines;
    const char* shown;
    const char* mend;
  } cases[] = {
      {{"TE -273.15"}, "Temperature must be above 0 K    ...Strike a key...", "TE 25"},
      {{"TE -300"}, "Temperature must be above 0 K    ...Strike a key...", "TE 25"},
      // The frequency makes the SWV step time; CA keeps the infinite step time.
      {{"SWV", "FR 0", "CA"}, "Step time must be a finite number    ...Strike a key...", "ST 10"},
  };
  for (const auto& c : cases) {
    // Input ends while the refusal waits for its key: the screen shows it.
    par() = ExperimentParameters();
    keys.line("ex");
    for (const char* line : c.lines) keys.line(line);
    keys.line("RUN");
    std::string name = "x.mec";
    const int bells = keys.bells();
    EXPECT_THROW(run(name), FatalError);
    EXPECT_TRUE(blinking(23, c.shown)) << c.shown << "|" << con().row_text(23);
    EXPECT_EQ(keys.bells(), bells + 1) << c.shown;

    par() = ExperimentParameters();
    keys.line("ex");
    for (const char* line : c.lines) keys.line(line);
    keys.line("RUN");
    keys.keys("k");
    keys.line(c.mend);
    keys.line("RUN");
    EXPECT_EQ(run(name), 8) << c.shown;
    EXPECT_EQ(keys.keys_left(), 0u) << c.shown;
    EXPECT_EQ(run_refusal(model().mech, model().conc, par()), "") << c.shown;
  }
}

TEST_F(EditSetup, UserNiHoldsOnlyUntilTheNextOtherCommand) {
  keys.line("ex");
  keys.line("NI 40");
  keys.line("RUN");
  std::string name = "x.mec";
  run(name);
  EXPECT_EQ(par().NI, 40);
  EXPECT_EQ(row(14).substr(0, 31), "NI  SI/ST Subdivisions       40");

  keys.line("ex");
  keys.line("NI 40");
  keys.line("IP 0.1");
  keys.line("RUN");
  run(name);
  EXPECT_EQ(par().NI, 12);  // the minimum of CV with AM 4 and SI 2
  EXPECT_EQ(par().IP, 100);
  EXPECT_EQ(par().FP, 100);  // IP kept FP with it
}

TEST_F(EditSetup, TechniqueSwitches) {
  keys.line("ex");
  keys.line("V1 pass");  // one segment: IP 0 -> FP 0, FP nudged to -1 mV
  keys.line("CA");
  keys.line("RUN");
  std::string name = "x.mec";
  run(name);
  const ExperimentParameters& p = par();
  EXPECT_EQ(p.technique, Technique::CA);
  EXPECT_EQ(p.segments, 2);
  EXPECT_EQ(p.V1, 1);     // E1
  EXPECT_EQ(p.VD, 1.0f);  // T1
  EXPECT_EQ(p.NC, 1);
  EXPECT_EQ(p.SC, 1);
  EXPECT_EQ(p.AM, 4);
  EXPECT_EQ(p.NP, 110);
  EXPECT_DOUBLE_EQ(p.ST, 0.01);
  EXPECT_EQ(text(28, 1, 23), "/* ChronoAmperometry */");
  EXPECT_EQ(text(40, 6, 35), "E1  First Potential       0.001 (V)");
  EXPECT_EQ(text(1, 13, 31), "NP  No of Point (Calc.)     110");

  keys.line("ex");
  keys.line("CV");
  keys.line("AM a");
  keys.line("SWV");  // AM back to 4
  keys.line("RUN");
  run(name);
  EXPECT_EQ(par().technique, Technique::SWV);
  EXPECT_EQ(par().AM, 4);
  EXPECT_EQ(text(25, 1, 29), "/* Square Wave Voltammetry */");

  keys.line("ex");
  keys.line("SDC");
  keys.line("ST 20");
  keys.line("RUN");
  run(name);
  EXPECT_EQ(par().technique, Technique::SDC);
  EXPECT_DOUBLE_EQ(par().SR, 0.1);
  EXPECT_EQ(text(1, 9, 37), "SR  Scan Rate             0.100 (V/s)");
}

TEST_F(EditSetup, ScanRateLineFollowsTheTypedValue) {
  keys.line("ex");
  keys.line("sr 0.05");
  keys.line("RUN");
  std::string name = "x.mec";
  run(name);
  EXPECT_EQ(text(1, 9, 38), "SR  Scan Rate            50.000 (mV/s)");
  EXPECT_DOUBLE_EQ(par().ST, 0.04);
  EXPECT_EQ(keys.bells(), 0);
}

}  // namespace
}  // namespace zan
