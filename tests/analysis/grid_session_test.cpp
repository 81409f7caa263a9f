// Analysis grids run headless from start to end: rows that are not simulated, load
// refusals, a report that cannot be written, and runs on several threads that must
// leave exactly the files and transcript of a one-thread run.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/session_fixture.h"

namespace zan {
namespace {

class GridSession : public SessionTest {
 protected:
  /// An example mechanism with an Analysis section of the given lines.
  void grid(const std::string& name, const std::string& example, const std::string& lines,
            const std::string& header_edit_from = "", const std::string& header_edit_to = "") {
    std::string mec = read(dir / example);
    if (!header_edit_from.empty())
      mec.replace(mec.find(header_edit_from), header_edit_from.size(), header_edit_to);
    write(dir / name, mec + "Analysis\r\n" + lines);
  }

  /// The rows of the report's table, header lines included.
  std::vector<std::string> table(const char* report_file = "logout") {
    const std::string report = read(dir / report_file);
    const std::string start = "Starting Analyse mode...\r\n\r\n";
    std::vector<std::string> rows;
    size_t at = report.find(start);
    if (at == std::string::npos) return rows;
    for (at += start.size(); at < report.size();) {
      size_t end = report.find("\r\n", at);
      if (end == std::string::npos) end = report.size();
      rows.push_back(report.substr(at, end - at));
      at = end + 2;
    }
    return rows;
  }

  /// Every output of a run (report, curves, transcript) by name; removes them.
  std::map<std::string, std::string> take_outputs() {
    std::map<std::string, std::string> files;
    files["transcript"] = out;
    std::vector<std::filesystem::path> done;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      const std::string n = e.path().filename().string();
      // A curve file is written aside and renamed; no half of one stays behind.
      EXPECT_EQ(n.find(".sim.tmp"), std::string::npos) << n;
      if (n == "logout" || (e.path().extension() == ".sim" && e.is_regular_file())) {
        files[n] = read(e.path());
        done.push_back(e.path());
      }
    }
    for (const auto& p : done) std::filesystem::remove(p);
    return files;
  }
};

TEST_F(GridSession, RowsOfARunWithAnAccuracyTargetEndWithItsEstimate) {
  // The same grid with and without AC 0.1 in the header: the rows of the target hold
  // the same columns, from runs at a larger NI, and end with the note; its curve
  // files carry its AC line.
  grid("plain.mec", "revers.mec", "SR 0.1 0.2 0.1\r\n");
  ASSERT_EQ(zan("plain.mec", ""), 0) << out;
  const std::vector<std::string> plain = table();
  const std::string plain_curve = read(dir / "l0000001.sim");
  take_outputs();
  grid("target.mec", "revers.mec", "SR 0.1 0.2 0.1\r\n", "NP  ", "AC  0.1\r\nNP  ");
  ASSERT_EQ(zan("target.mec", ""), 0) << out;
  const std::vector<std::string> rows = table();
  ASSERT_EQ(rows.size(), 4u) << read(dir / "logout");
  ASSERT_EQ(plain.size(), rows.size());
  EXPECT_EQ(rows[0], plain[0]);  // the header lines
  EXPECT_EQ(plain[2].find("discretisation"), std::string::npos);
  for (size_t r = 2; r < rows.size(); ++r) {
    const size_t note = rows[r].find("  discretisation error about ");
    ASSERT_NE(note, std::string::npos) << rows[r];
    EXPECT_EQ(note, plain[r].size()) << rows[r];
    EXPECT_EQ(rows[r].substr(0, 8), plain[r].substr(0, 8));  // the SR column
    EXPECT_NE(rows[r].substr(0, note), plain[r]);            // another NI
    EXPECT_NE(rows[r].find(" % (NI ", note), std::string::npos) << rows[r];
    EXPECT_EQ(rows[r].back(), ')');
  }
  EXPECT_EQ(plain_curve.find("AC  "), std::string::npos);
  EXPECT_NE(read(dir / "l0000001.sim").find("\r\nAC  0.1\r\n"), std::string::npos);
}

TEST_F(GridSession, OneBadCombinationIsOneBadRow) {
  // Kf 5e8 needs more time steps per potential step than NI can count; alpha 1.5 is
  // outside what the fit commands take. Each costs its own row and keeps its number.
  grid("bad.mec", "ec.mec", "Kf 1 10 5e8 499999990\r\na 1 0.5 1.5 1\r\n");
  ASSERT_EQ(zan("bad.mec", ""), 0) << out;
  const std::vector<std::string> rows = table();
  ASSERT_EQ(rows.size(), 6u) << read(dir / "logout");
  EXPECT_EQ(rows[2].substr(0, 22), " 1.00000E+01  0.50000 ");
  EXPECT_NE(rows[2].find("E-0"), std::string::npos);  // peak currents
  EXPECT_EQ(rows[3],
            " 5.00000E+08  0.50000 not simulated: Chemistry needs more than 32764 time "
            "steps per step [Do_Simul].");
  EXPECT_EQ(rows[4], " 1.00000E+01  1.50000 not simulated: alpha of couple 1 = 1.5 (must be between 0 and 1)");
  EXPECT_EQ(rows[5], " 5.00000E+08  1.50000 not simulated: alpha of couple 1 = 1.5 (must be between 0 and 1)");
  EXPECT_TRUE(std::filesystem::exists(dir / "l0000001.sim"));
  for (const char* n : {"l0000002.sim", "l0000003.sim", "l0000004.sim"}) {
    EXPECT_FALSE(std::filesystem::exists(dir / n)) << n;
  }
  // The screen echoes the same rows.
  EXPECT_NE(out.find(" 1.00000E+01  1.50000 not simulated: alpha"), std::string::npos);
}

TEST_F(GridSession, ValuesOutsideTheModelsRangesAreNotSimulated) {
  struct Case {
    const char* example;
    const char* line;
    const char* row;
  } cases[] = {
      {"revers.mec", "Ke 1 0 0 1", " 0.00000E+00 not simulated: Ke of couple 1 = 0 (must be above 0)"},
      {"revers.mec", "Ke 1 -1 -1 1", "-1.00000E+00 not simulated: Ke of couple 1 = -1 (must be above 0)"},
      {"revers.mec", "a 1 0 0 1", " 0.00000 not simulated: alpha of couple 1 = 0 (must be between 0 and 1)"},
      {"revers.mec", "D 2 0 0 1", "0.0000E+00 not simulated: D of species 2 = 0 (must be above 0)"},
      {"revers.mec", "C 1 -1 -1 1", "        -1 not simulated: C of species 1 = -1 (must be 0 or above)"},
      {"revers.mec", "TE 0 0 1", "    0.0 not simulated: TE = 0 (must be above 0 K)"},
      {"revers.mec", "E 1 -40000 -40000 1",
       "-40000 not simulated: E of couple 1 = -40000 (must be -30000 to 30000 mV)"},
      {"revers.mec", "SR 0 0 1", "  0.000 not simulated: SR = 0 (must be above 0 V/s)"},
      {"revers.mec", "NI 0 0 1", "  0 not simulated: NI = 0 (must be 1 to 32767)"},
      {"swv.mec", "FR 0 0 1", "    0.0 not simulated: FR = 0 (must be above 0 Hz)"},
      {"ec.mec", "Kb 1 -2 -2 1", "-2.00000E+00 not simulated: Kb of reaction 1 = -2 (must be 0 or above)"},
      // Refused by the engine, which names the value: SI 0 makes the step time 0.
      {"revers.mec", "SI 0 0 1", " 0 not simulated: Step time must be above 0 [Do_Simul]."},
  };
  for (const auto& c : cases) {
    grid("range.mec", c.example, std::string(c.line) + "\r\n");
    EXPECT_EQ(zan("range.mec", ""), 0) << c.line << out;
    const std::vector<std::string> rows = table();
    ASSERT_EQ(rows.size(), 3u) << c.line;
    EXPECT_EQ(rows[2], c.row);
    EXPECT_FALSE(std::filesystem::exists(dir / "l0000001.sim")) << c.line;
  }
}

TEST_F(GridSession, EndlessSeriesAndOversizedGridsAreRefusedBeforeAnythingRuns) {
  struct Case {
    const char* line;
    const char* options;
    const char* message;
  } cases[] = {
      {"SR 0.1 0.5", "", "Wrong Analysis line 42 (SR) [endless.mec]: first, last and step are needed."},
      {"SR 0.1 0.5 0", "", "Wrong Analysis line 42 (SR) [endless.mec]: a step of 0 never reaches the last value."},
      {"SR 0.1 0.5 0.1", "--max-runs 4 ",
       "Analysis grid of 5 runs is above the limit of 4 (--max-runs N raises it)."},
      {"SR 0.1 0.5 1e-6", "",
       "Analysis grid of about 400001 runs is above the limit of 100000 (--max-runs N raises it)."},
  };
  for (const auto& c : cases) {
    grid("endless.mec", "analys.mec", "");
    std::string mec = read(dir / "endless.mec");
    mec.replace(mec.find("SR 0.1 0.5 0.1\r\nAnalysis\r\n"), 26, std::string(c.line) + "\r\n");
    write(dir / "endless.mec", mec);
    EXPECT_EQ(zan(std::string(c.options) + "endless.mec", ""), 1) << c.line;
    std::string unwrapped = out;  // the console wraps the message at column 80
    std::erase(unwrapped, '\n');
    EXPECT_NE(unwrapped.find(c.message), std::string::npos) << c.line << "\n" << out;
    EXPECT_FALSE(std::filesystem::exists(dir / "logout")) << c.line;
    EXPECT_FALSE(std::filesystem::exists(dir / "l0000001.sim")) << c.line;
  }
  // At the limit the grid runs.
  EXPECT_EQ(zan("--max-runs 5 analys.mec", ""), 0) << out;
  EXPECT_EQ(table().size(), 7u);
}

TEST_F(GridSession, AReportThatCannotBeWrittenEndsWithItsOwnStatusAndKeepsThePreviousOne) {
  ASSERT_EQ(zan("analys.mec", ""), 0) << out;
  const std::string previous = read(dir / "logout");
  // Past the file-size limit (8 KiB) the report's rows cannot be written, while each
  // curve file (CA, at most 110 points) still fits.
  grid("big.mec", "ca.mec", "ST 0.01 0.7 0.001\r\n");
  EXPECT_EQ(zan_limited(8, "big.mec", ""), 3) << out.substr(out.size() > 400 ? out.size() - 400 : 0);
  EXPECT_NE(out.find("Unable to write [logout]."), std::string::npos);
  // The report of the earlier run stays whole; the new one got as far as the limit.
  EXPECT_TRUE(read(dir / "logout") == previous);
  EXPECT_LE(std::filesystem::file_size(dir / "logout.part"), 8192u);
  // A whole run of the same grid ends with the status of a complete run.
  EXPECT_EQ(zan("big.mec", ""), 0);
  EXPECT_EQ(table().size(), 2u + 690u);  // the 691st addition of 0.001 passes 0.7
  EXPECT_FALSE(std::filesystem::exists(dir / "logout.part"));
}

// Mixed techniques and mechanisms, with rows that are not simulated and a KtC entry
// whose rescaling of Kf and Kb carries rounding from row to row.
TEST_F(GridSession, AnyNumberOfThreadsWritesWhatOneThreadWrites) {
  struct Case {
    const char* example;
    const char* lines;
    const char* from;
    const char* to;
  } cases[] = {
      {"revers.mec", "SR 0.1 0.5 0.1\r\nE 1 -500 -400 50\r\n", "", ""},
      {"ec.mec", "KtC 1 -1 1 0.5\r\nSR 0.1 0.3 0.1\r\n", "", ""},
      {"swv.mec", "FR 10 50 20\r\nKe 1 0.001 1 0.25\r\n", "", ""},
      {"ca.mec", "ST 0.005 0.02 0.005\r\nC 1 0.5 2 0.5\r\n", "", ""},
      {"revers.mec", "SR 0.1 0.3 0.1\r\nKe 1 0 0.02 0.01\r\n", "EXT CV", "EXT SDC"},
      {"ee.mec", "SI 1 3 1\r\nKe 2 0 0.02 0.01\r\n", "", ""},
      // Without ohmic drop a run sets RU to 0, unless the engine refuses it (SI 0):
      // the rows after a refused one start from another RU than predicted.
      {"revers.mec", "SI 0 2 1\r\nE 1 -500 -400 50\r\n", "RU  0", "RU  0.1"},
  };
  for (const auto& c : cases) {
    grid("mixed.mec", c.example, c.lines, c.from, c.to);
    ASSERT_EQ(zan("--jobs 1 mixed.mec", ""), 0) << c.example << out;
    const auto one = take_outputs();
    ASSERT_GT(one.size(), 2u) << c.example;
    ASSERT_EQ(zan("--jobs 5 mixed.mec", ""), 0) << c.example << out;
    const auto five = take_outputs();
    ASSERT_EQ(one.size(), five.size()) << c.example;
    for (const auto& [name, bytes] : one) {
      ASSERT_TRUE(five.count(name)) << c.example << " " << name;
      EXPECT_TRUE(five.at(name) == bytes) << c.example << " " << name;
    }
  }
}

// Curve files are written on the worker threads and committed in grid order: a file
// that cannot be put in place ends the run at its own row, as on one thread, and
// none of the files computed ahead of it stays.
TEST_F(GridSession, ACurveThatCannotBeSavedEndsTheRunAtItsRow) {
  grid("saved.mec", "revers.mec", "E 1 -500 -400 10\r\n");
  for (const char* jobs : {"--jobs 1", "--jobs 5"}) {
    std::filesystem::create_directory(dir / "l0000003.sim");  // a rename cannot replace it
    ASSERT_EQ(zan(std::string(jobs) + " saved.mec", ""), 3) << jobs << out;
    EXPECT_NE(out.find("Unable to write simulation file [l0000003.sim]."), std::string::npos) << jobs;
    // The rows of files 1 and 2, then where and why the report ends; it keeps the
    // name of a report that is not whole.
    const std::vector<std::string> rows = table("logout.part");
    ASSERT_EQ(rows.size(), 2u + 2u + 1u) << jobs;
    EXPECT_EQ(rows.back(),
              "Analysis stopped before row 3 of 11: this report is incomplete (Unable to write simulation file "
              "[l0000003.sim]).");
    EXPECT_FALSE(std::filesystem::exists(dir / "logout")) << jobs;
    const auto files = take_outputs();
    EXPECT_EQ(files.count("l0000001.sim") + files.count("l0000002.sim"), 2u) << jobs;
    EXPECT_EQ(files.size(), 3u) << jobs;  // and the transcript: nothing after row 2
    std::filesystem::remove(dir / "l0000003.sim");
  }
  // A file that cannot be written at all (12.5 KB against a file-size limit of 8 KiB)
  // fails on the thread that writes it and ends the run at the first row all the same.
  for (const char* jobs : {"--jobs 1", "--jobs 5"}) {
    EXPECT_EQ(zan_limited(8, std::string(jobs) + " saved.mec", ""), 3) << jobs;
    EXPECT_NE(out.find("Unable to write simulation file [l0000001.sim]."), std::string::npos) << jobs;
    EXPECT_EQ(table("logout.part").size(), 2u + 1u) << jobs;  // the header lines and where it stopped, no row
    std::filesystem::remove(dir / "transcript.txt");
    EXPECT_EQ(take_outputs().size(), 1u) << jobs;  // the transcript, no curve
  }
}

}  // namespace
}  // namespace zan
