// Whole simulation sessions of the program, driven headless through standard input:
// open a mechanism (or type one), leave the set-up with RUN, simulate, save.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "files/curve_file.h"
#include "model/model.h"
#include "tests/session_fixture.h"

namespace zan {
namespace {

using SimulationSession = SessionTest;

TEST_F(SimulationSession, RunAndSaveAsAsciiCurve) {
  // ex, RUN, a key after the plot, P to save as .prn, N for no other simulation.
  const int status = zan("revers.mec", "ex\nRUN\n P N");
  ASSERT_EQ(status, 0) << out;
  const std::string prn = read(dir / "revers.prn");
  ASSERT_EQ(prn.compare(0, 19, "/* ASCII E i t */\r\n"), 0);
  EXPECT_EQ(count_lines(prn), 1 + 1001 + 1);  // title, the points, END
  EXPECT_EQ(prn.substr(prn.size() - 5), "END\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "revers.sim"));

  auto m = std::make_unique<Model>();
  get_ascii(*m, (dir / "revers.prn").string());
  ASSERT_EQ(m->curves.nexp, 1001);
  EXPECT_EQ(m->curves.epot[0], 0);
  EXPECT_EQ(m->curves.epot[500], -1000);
  EXPECT_EQ(m->curves.epot[1000], 0);
}

TEST_F(SimulationSession, TheSameCurveAsSimulationAndAsciiFile) {
  // Y saves revers.sim; another simulation of the same set-up is saved with P.
  const int status = zan("revers.mec", "ex\nRUN\n Y Y ex\nRUN\n P N");
  ASSERT_EQ(status, 0) << out;
  auto sim = std::make_unique<Model>();
  get_sim(*sim, (dir / "revers.sim").string());
  auto prn = std::make_unique<Model>();
  get_ascii(*prn, (dir / "revers.prn").string());
  ASSERT_EQ(sim->curves.nexp, 1001);
  ASSERT_EQ(prn->curves.nexp, 1001);
  float peak = 0;
  for (int k = 0; k < 1001; ++k) {
    ASSERT_EQ(sim->curves.epot[k], prn->curves.epot[k]) << k;
    // The text file keeps seven significant digits of the same 32-bit current.
    ASSERT_NEAR(sim->curves.iexp[k], prn->curves.iexp[k], 1e-6 * std::fabs(sim->curves.iexp[k])) << k;
    peak = std::max(peak, std::fabs(sim->curves.iexp[k]));
  }
  EXPECT_GT(peak, 0);
  EXPECT_EQ(sim->par.technique, Technique::CV);
  EXPECT_EQ(sim->par.V1, -1000);
}

TEST_F(SimulationSession, AnExistingFileAsksBeforeOverwriting) {
  write(dir / "revers.prn", "old");
  // N keeps the old file.
  int status = zan("revers.mec", "ex\nRUN\n P N N");
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("File [revers.prn] exists."), std::string::npos) << out;
  EXPECT_NE(out.find("Do you want to overwrite (C for change name) it (Y/C/N)? N"), std::string::npos);
  EXPECT_EQ(read(dir / "revers.prn"), "old");

  // C asks for another name; Y overwrites.
  status = zan("revers.mec", "ex\nRUN\n P Cother\nN");  // the name's line follows C
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("Enter filename (don't add .prn): other"), std::string::npos) << out;
  EXPECT_EQ(read(dir / "revers.prn"), "old");
  EXPECT_EQ(count_lines(read(dir / "other.prn")), 1003);

  status = zan("revers.mec", "ex\nRUN\n P Y N");
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(count_lines(read(dir / "revers.prn")), 1003);
}

TEST_F(SimulationSession, AMechanismTypedAtTheKeyboard) {
  // Enter at the start-up prompt, then two species, one couple, no chemistry.
  const std::string mechanism = "2\n1\n0\n1\n1 2 1 -0.5 10000 0.5\n0\n";
  const int status = zan("", "\n" + mechanism + "ex\nRUN\n Pkbd\nN");
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("/* Input Mechanism from keyboard */"), std::string::npos);
  EXPECT_NE(out.find("Enter filename (don't add .prn): kbd"), std::string::npos) << out;
  auto m = std::make_unique<Model>();
  get_ascii(*m, (dir / "kbd.prn").string());
  EXPECT_EQ(m->curves.nexp, 1001);
}

TEST_F(SimulationSession, SavingTheMechanismFromTheScreen) {
  // sa writes the start-up file itself with a fresh date stamp.
  const int status = zan("revers.mec", "sa\nSR 0.1\nRUN\n N N");
  ASSERT_EQ(status, 0) << out;
  const std::string mec = read(dir / "revers.mec");
  EXPECT_NE(mec.find("SR  0.1\r\n"), std::string::npos) << mec;
  // Stamped today, month-day-year.
  std::time_t now = std::time(nullptr);
  char today[16];
  std::strftime(today, sizeof today, "DR  %m-%d-%y\r\n", std::localtime(&now));
  EXPECT_NE(mec.find(today), std::string::npos) << mec;
}

}  // namespace
}  // namespace zan
