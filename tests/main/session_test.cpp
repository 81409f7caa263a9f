// Best-fit and analysis sessions from start to end, headless.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "files/curve_file.h"
#include "files/fit_file.h"
#include "model/model.h"
#include "tests/session_fixture.h"

namespace zan {
namespace {

using Session = SessionTest;

TEST_F(Session, FitOfASavedSimulationRecoversItsFormalPotential) {
  // Simulate revers.mec and keep it as revers.sim, then fit it starting from
  // E = -0.45 V with a log: the simplex walks back to -0.5 V.
  ASSERT_EQ(zan("revers.mec", "ex\nRUN\n Y N"), 0) << out;
  ASSERT_EQ(zan("revers.sim", "Yo e 1 -0.45\nex\nRUN\nYfitlog\n30\nNY"), 0) << out;
  EXPECT_NE(out.find("File [revers.mec] exists."), std::string::npos);
  const std::string log = read(dir / "fitlog.log");
  ASSERT_FALSE(log.empty());
  // The last table of the log holds the best vertex: E within 2 mV of -0.500 V.
  const size_t table_row = log.rfind("\n[ 1] ");  // the uncertainty block follows the table
  ASSERT_NE(table_row, std::string::npos) << log;
  const size_t last = table_row + 1;
  const double e = std::stod(log.substr(last + 5));
  EXPECT_NEAR(e, -0.5, 0.002) << log;
  // The result block before the save questions says the same as the log.
  const size_t block = out.find("/* Best Fit Result */");
  ASSERT_NE(block, std::string::npos) << out;
  EXPECT_LT(block, out.find("Do you want to save simulation file"));
  const size_t shown = out.find("E  [ 1] = ", block);
  ASSERT_NE(shown, std::string::npos) << out;
  EXPECT_EQ(std::stod(out.substr(shown + 10)), e) << out;
  // The fit file was saved beside the curve, with its companion mechanism file.
  EXPECT_EQ(read(dir / "revers.fit").size(), 19800u);
}

TEST_F(Session, FiguresOfFinishedPlotsGoToTheirFolder) {
  // Saved as revers.sim: the figure is revers.svg; not saved: numbered.
  ASSERT_EQ(zan("--figures figs revers.mec", "ex\nRUN\n Y Y ex\nRUN\n N N"), 0) << out;
  const std::string named = read(dir / "figs" / "revers.svg");
  EXPECT_EQ(named.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u) << named.substr(0, 80);
  EXPECT_NE(named.find("</svg>\n"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir / "figs" / "figure-0001.svg"));
  EXPECT_FALSE(std::filesystem::exists(dir / "figs" / "figure-0002.svg"));
  // A fit's figure carries the measured points and the simulation, and is named
  // after the fitted curve saved (revers-fit.prn).
  ASSERT_EQ(zan("--figures=figs revers.sim", "Yex\n\x1bPNN"), 0) << out;
  const std::string fit = read(dir / "figs" / "revers-fit.svg");
  EXPECT_NE(fit.find(">measured</text>"), std::string::npos);
  EXPECT_NE(fit.find(">simulated</text>"), std::string::npos);
}

// The caption names the file, the technique and the cycle, and a fit's fitted values;
// --figure-format writes PNG or PDF under the same names; --iupac turns the potential
// axis round.
TEST_F(Session, FiguresCarryACaptionAndComeInThreeFormats) {
  ASSERT_EQ(zan("--figures figs revers.mec", "ex\nRUN\n Y N"), 0) << out;
  EXPECT_NE(read(dir / "figs" / "revers.svg").find(">revers.sim, CV, cycle 1</text>"), std::string::npos);
  ASSERT_EQ(zan("--figures figs --iupac revers.sim", "Yo e 1 -0.45\nex\nRUN\nN\n3\n NN"), 0) << out;
  const std::string fit = read(dir / "figs" / "figure-0001.svg");
  const size_t caption = fit.find("<text id=\"caption\"");
  ASSERT_NE(caption, std::string::npos) << fit;
  EXPECT_NE(fit.find(">revers.sim, CV, cycle 1; fitted: E [1] = -0.", caption), std::string::npos)
      << fit.substr(caption, 200);
  // IUPAC: the first measured point (0 V) drawn at the right edge, not the left.
  const size_t marker = fit.find("<circle cx=\"");
  ASSERT_NE(marker, std::string::npos);
  EXPECT_EQ(fit.substr(marker + 12, 6), "620.00");
  for (const char* format : {"png", "pdf"}) {
    ASSERT_EQ(zan(std::string("--figures figs --figure-format ") + format + " revers.mec", "ex\nRUN\n N N"), 0)
        << out;
    const std::string bytes = read(dir / "figs" / (std::string("figure-0001.") + format));
    EXPECT_EQ(bytes.substr(0, 4), std::string(format) == "png" ? "\x89PNG" : "%PDF") << format;
  }
  EXPECT_EQ(zan("--figure-format gif revers.mec", ""), 2);
  EXPECT_NE(out.find("zan: --figure-format is svg, png or pdf"), std::string::npos) << out;
  EXPECT_EQ(zan("--help", ""), 0);
  EXPECT_NE(out.find("--figure-format F"), std::string::npos) << out;
  EXPECT_NE(out.find("--iupac"), std::string::npos) << out;
}

TEST_F(Session, AFigureFolderThatCannotBeWrittenIsRefusedAtStart) {
  write(dir / "blocker", "a file, not a folder");
  EXPECT_EQ(zan("--figures blocker/figs revers.mec", ""), 2);
  EXPECT_NE(out.find("zan: cannot write figures to 'blocker/figs'"), std::string::npos) << out;
  EXPECT_EQ(zan("--figures", ""), 2);
  EXPECT_NE(out.find("zan: --figures needs a folder"), std::string::npos) << out;
  EXPECT_EQ(zan("--help", ""), 0);
  EXPECT_NE(out.find("--figures DIR"), std::string::npos) << out;
}

TEST_F(Session, SingleFitLoopEndsOnEscAndOffersBothSaves) {
  ASSERT_EQ(zan("revers.mec", "ex\nRUN\n Y N"), 0) << out;
  // Y loads the companion mechanism; ex shows the fit; Esc ends it; N, N.
  ASSERT_EQ(zan("revers.sim", "Yex\n\x1bNN"), 0) << out;
  EXPECT_NE(out.find("Do you want to save fit file (Y/N)? N"), std::string::npos);
}

TEST_F(Session, SelectionMadeInTheSingleFitLoopStartsFromItsOwnSimplex) {
  ASSERT_EQ(zan("revers.mec", "ex\nRUN\n Y N"), 0) << out;
  // ex leaves the first set-up; a key after the fit plot opens it again, where E is
  // selected at -0.45 V (step 30 mV); one cycle, no saved curve, the fit file saved.
  ASSERT_EQ(zan("revers.sim", "Yex\n o e 1 -0.45\nex\nRUN\nN1\nNY"), 0) << out;
  auto m = std::make_unique<Model>();
  get_fit(*m, (dir / "revers.fit").string());
  ASSERT_EQ(m->opt.count, 1);
  // From -450 and -420 mV the reflection (-480) beats the best and the expansion
  // (-510) beats the reflection: the cycle ends with -450 and -510 mV.
  EXPECT_EQ(m->simplex.vertex[0][0], -450.0);
  EXPECT_EQ(m->simplex.vertex[1][0], -510.0);
}

TEST_F(Session, AnalysisRunsItsWholeGridAndEndsWithStatusZero) {
  ASSERT_EQ(zan("analys.mec", ""), 0) << out;
  for (int i = 1; i <= 5; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "l%07d.sim", i);
    EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "l0000006.sim"));
  const std::string report = read(dir / "logout");
  EXPECT_EQ(report.compare(0, read(dir / "analys.mec").size(), read(dir / "analys.mec")), 0);
  EXPECT_NE(report.find("Starting Analyse mode...\r\n\r\n     SR Epc [ 1]"), std::string::npos);
  EXPECT_NE(report.find("\r\n  0.500 "), std::string::npos);
  EXPECT_EQ(out.find("ZAN 2.4 - digital"), std::string::npos);  // no closing notice
  // The peak current grows with the square root of the scan rate.
  auto m1 = std::make_unique<Model>(), m4 = std::make_unique<Model>();
  get_sim(*m1, (dir / "l0000001.sim").string());
  get_sim(*m4, (dir / "l0000004.sim").string());
  float p1 = 0, p4 = 0;
  for (int i = 0; i < m1->curves.nexp; ++i) p1 = std::max(p1, m1->curves.iexp[i]);
  for (int i = 0; i < m4->curves.nexp; ++i) p4 = std::max(p4, m4->curves.iexp[i]);
  EXPECT_NEAR(p4 / p1, 2.0, 0.01);
}

TEST_F(Session, AnalysisGridTurnsLikeAnOdometerAndSkipsOversizedRuns) {
  // Every sample of each step (AM 0): SI 2 mV gives 4004 points, more than a curve
  // holds; SI 4 mV gives 2004. SI varies fastest, E of couple 1 slowest.
  std::string mec = read(dir / "analys.mec");
  mec.replace(mec.find("AM  4"), 5, "AM  0");
  mec.replace(mec.find("SR 0.1 0.5 0.1"), 14, "SI 2 4 2\r\nE 1 -500 -400 100");
  write(dir / "grid.mec", mec);
  ASSERT_EQ(zan("grid.mec", ""), 0) << out;
  const std::string report = read(dir / "logout");
  EXPECT_NE(report.find("Analysis\r\nSI 2 4 2\r\nE 1 -500 -400 100\r\n"), std::string::npos);
  const std::string start = "Starting Analyse mode...\r\n\r\n";
  const size_t table = report.find(start);
  ASSERT_NE(table, std::string::npos);
  std::vector<std::string> rows;
  for (size_t at = table + start.size(); at < report.size();) {
    size_t end = report.find("\r\n", at);
    rows.push_back(report.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(rows.size(), 6u) << report;
  EXPECT_EQ(rows[0].substr(0, 17), "SI     E Epc [ 1]");
  EXPECT_EQ(rows[1].substr(0, 17), "-- ----- --------");
  EXPECT_EQ(rows[2], " 2  -500 not simulated: too many points (4004)");
  EXPECT_EQ(rows[3].substr(0, 9), " 4  -500 ");
  EXPECT_EQ(rows[4], " 2  -400 not simulated: too many points (4004)");
  EXPECT_EQ(rows[5].substr(0, 9), " 4  -400 ");
  // Row n is file n: the combinations not simulated keep their numbers and write
  // nothing. The second curve sits 100 mV later on the scan.
  auto first = std::make_unique<Model>(), second = std::make_unique<Model>();
  get_sim(*first, (dir / "l0000002.sim").string());
  get_sim(*second, (dir / "l0000004.sim").string());
  EXPECT_FALSE(std::filesystem::exists(dir / "l0000001.sim"));
  EXPECT_FALSE(std::filesystem::exists(dir / "l0000003.sim"));
  EXPECT_EQ(first->curves.nexp, 2004);
  const double epc1 = std::stod(rows[3].substr(9)), epc2 = std::stod(rows[5].substr(9));
  EXPECT_NEAR(epc2 - epc1, 100, 1) << rows[3] << "\n" << rows[5];
}

TEST_F(Session, AnalysisRunWithoutPointsIsNotedAsSuch) {
  // A CA step time of 0 leaves no point to simulate.
  write(dir / "nostep.mec", read(dir / "ca.mec") + "Analysis\r\nST 0 0 1\r\n");
  ASSERT_EQ(zan("nostep.mec", ""), 0) << out;
  EXPECT_NE(read(dir / "logout").find("\r\n 0.00000E+00 not simulated: ST = 0 (must be above 0 s)\r\n"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "l0000001.sim"));
}

// A fit log that meets a file-size limit is reported with its own status, and the
// log an earlier fit wrote under that name stays whole (it was cut to the limit).
TEST_F(Session, AFitLogCutByAFileSizeLimitKeepsThePreviousLog) {
  ASSERT_EQ(zan("revers.mec", "ex\nRUN\n Y N"), 0) << out;
  ASSERT_EQ(zan("revers.sim", "Yo e 1 -0.45\nex\nRUN\nYfitlog\n3\nNN"), 0) << out;
  const std::string first = read(dir / "fitlog.log");
  ASSERT_GT(first.size(), 1000u);
  ASSERT_LT(first.size(), 2048u);
  // Forty cycles write far more than 2 KiB.
  EXPECT_EQ(zan_limited(2, "revers.sim", "Yo e 1 -0.45\nex\nRUN\nYfitlog\n40\nNN"), 3) << out;
  EXPECT_NE(out.find("Unable to write [fitlog.log]."), std::string::npos) << out;
  EXPECT_TRUE(read(dir / "fitlog.log") == first);
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  }
}

// A programme that does not move (V1 at IP) gives curves without a peak: each row
// says so, and the report holds no number that is no number.
TEST_F(Session, AnalysisRowsWithoutAPeakSaySo) {
  std::string text = read(dir / "analys.mec");
  const size_t v1 = text.find("V1  -1.000");
  ASSERT_NE(v1, std::string::npos);
  text.replace(v1, 10, "V1  0.000");
  write(dir / "flat.mec", text);
  ASSERT_EQ(zan("flat.mec", ""), 0) << out;
  const std::string report = read(dir / "logout");
  EXPECT_EQ(report.find("nan"), std::string::npos) << report;
  EXPECT_EQ(report.find("NAN"), std::string::npos) << report;
  for (const char* sr : {"  0.100", "  0.300", "  0.500"}) {
    EXPECT_NE(report.find(std::string("\r\n") + sr + " no peak "), std::string::npos) << sr << "\n" << report;
  }
}

// A value of the file that no entry changes can poison every combination: each row
// names it and no curve is written (no .sim that its own reader would refuse).
TEST_F(Session, AnalysisCombinationsThatAValuePoisonsAreNotSimulated) {
  std::string text = read(dir / "analys.mec");
  const size_t te = text.find("CLL TE  25");
  ASSERT_NE(te, std::string::npos);
  text.replace(te, 10, "CLL TE  -300");
  write(dir / "cold.mec", text);
  ASSERT_EQ(zan("cold.mec", ""), 0) << out;
  const std::string report = read(dir / "logout");
  for (const char* sr : {"  0.100", "  0.300", "  0.500"}) {
    EXPECT_NE(report.find(std::string("\r\n") + sr + " not simulated: Temperature must be above 0 K\r\n"),
              std::string::npos)
        << sr << "\n"
        << report;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "l0000001.sim"));
}

TEST_F(Session, UnreadableStartUpFilesAreRefusedAtOnce) {
  EXPECT_EQ(zan("missing.dat", ""), 1);
  EXPECT_NE(out.find("Unable to read M270 file [missing.dat]."), std::string::npos) << out;
  EXPECT_EQ(zan("missing.mec", ""), 1);
  EXPECT_NE(out.find("Unable to read mechanism file [missing.mec]."), std::string::npos) << out;
  std::filesystem::create_directory(dir / "folder.sim");
  EXPECT_EQ(zan("folder.sim", ""), 1);
  EXPECT_NE(out.find("Unable to read simulation file [folder.sim]."), std::string::npos) << out;
  // A missing best-fit file is named itself, not its companion nothere.mec, which the
  // start-up reads first.
  EXPECT_EQ(zan("nothere.fit", ""), 1);
  EXPECT_NE(out.find("Unable to read fit-file [nothere.fit]."), std::string::npos) << out;
  EXPECT_EQ(out.find("nothere.mec"), std::string::npos) << out;
  // A name with a directory: the companion and the saved curve sit beside it.
  std::filesystem::create_directory(dir / "sub");
  std::filesystem::copy_file(dir / "revers.mec", dir / "sub" / "a_rather_long_name.mec");
  EXPECT_EQ(zan("sub/a_rather_long_name.mec", "ex\nRUN\n P N"), 0) << out;
  EXPECT_TRUE(std::filesystem::exists(dir / "sub" / "a_rather_long_name.prn"));
}

}  // namespace
}  // namespace zan

namespace zan {
namespace {

TEST_F(Session, FitStartsFromTheCommandLine) {
  ASSERT_EQ(zan("revers.mec", "ex\nRUN\n Y N"), 0) << out;
  ASSERT_EQ(zan("--fit-starts 3 revers.sim", "Yo e 1 -0.45\nex\nRUN\nYfitlog\n0\nNN"), 0) << out;
  // The mechanism screen says so, the result block and the log name the starts.
  EXPECT_NE(out.find("A fit runs from 3 starts (use MS to change)."), std::string::npos) << out;
  const std::string line = "Starts: 3, best from start ";
  EXPECT_NE(out.find(line), std::string::npos) << out;
  EXPECT_NE(read(dir / "fitlog.log").find(line), std::string::npos);
  // A reversible curve of one couple: every start reaches the same E.
  EXPECT_NE(out.find("; 3 reached its minimum (within its 95 % intervals)"), std::string::npos) << out;
  for (const char* bad : {"--fit-starts 0 revers.sim", "--fit-starts 65 revers.sim", "--fit-starts"}) {
    EXPECT_EQ(zan(bad, ""), 2) << bad;
    EXPECT_NE(out.find("zan: --fit-starts needs a number of starts from 1 to 64"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace zan
