// zan --import writing simulation and ASCII curve files, and instrument exports given
// at start-up: read (and refused) before any mechanism is typed, M270 files still
// read as M270 files.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/fatal_error.h"
#include "files/curve_file.h"
#include "import/import_curve.h"
#include "import/read_measured.h"
#include "tests/import/fixture_curves.h"
#include "tests/session_fixture.h"

namespace zan {
namespace {

using ImportSession = SessionTest;
using import_fixtures::fixture;

ImportedCurve imported(const std::string& name) {
  return import_curve(read_measured(fixture(name)), {}, ExperimentParameters(), fixture(name));
}

TEST_F(ImportSession, ConvertedFilesReadBackAsTheImportedCurve) {
  const ImportedCurve im = imported("gamry_cv.DTA");
  ASSERT_EQ(zan("--import '" + fixture("gamry_cv.DTA") + "' -o fc.sim", ""), 0) << out;
  EXPECT_NE(out.find("Gamry data file [" + fixture("gamry_cv.DTA") + "]: 81 rows, 2 cycles.\n"),
            std::string::npos);
  EXPECT_NE(out.find("  Cycle 2 of 2 (the last complete cycle); NC 2, SC 2\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Written [fc.sim]: 41 points, " + std::to_string(std::filesystem::file_size(dir / "fc.sim")) +
                     " bytes.\n"),
            std::string::npos)
      << out;
  auto m = std::make_unique<Model>();
  get_sim(*m, (dir / "fc.sim").string());
  EXPECT_EQ(m->par.technique, Technique::CV);
  EXPECT_EQ(m->par.NC, 2);
  EXPECT_EQ(m->par.SC, 2);
  EXPECT_EQ(m->par.IP, 0);
  EXPECT_EQ(m->par.V1, -100);
  EXPECT_EQ(m->par.FP, 0);
  EXPECT_EQ(m->par.SI, 5);
  EXPECT_EQ(m->par.AM, 4);
  EXPECT_FLOAT_EQ(m->par.AR, 0.0707f);
  ASSERT_EQ(m->curves.nexp, 41);
  for (int i = 0; i < 41; ++i) {
    EXPECT_EQ(m->curves.iexp[i], im.iexp[i]) << i;  // float32 blocks: bit for bit
    EXPECT_EQ(m->curves.epot[i], im.epot[i]) << i;
  }

  // The ASCII curve file: "%.3f %E %G" rows, so the currents to six digits.
  ASSERT_EQ(zan("--import '" + fixture("gamry_swv.DTA") + "' -o sw.prn", ""), 0) << out;
  const ImportedCurve sw = imported("gamry_swv.DTA");
  auto a = std::make_unique<Model>();
  get_ascii(*a, (dir / "sw.prn").string());
  ASSERT_EQ(a->curves.nexp, 53);
  for (int i = 0; i < 53; ++i) {
    EXPECT_EQ(a->curves.epot[i], sw.epot[i]) << i;
    EXPECT_NEAR(a->curves.iexp[i], sw.iexp[i], 1e-6 * std::fabs(sw.iexp[i])) << i;
  }
}

// -o takes the extensions in any case, as the start-up name does, and the file is
// written as what its name is read as: "FC.SIM" a simulation file like "fc.sim".
TEST_F(ImportSession, OutputNameInUpperCaseIsWrittenAsItsKind) {
  ASSERT_EQ(zan("--import '" + fixture("gamry_cv.DTA") + "' -o fc.sim", ""), 0) << out;
  ASSERT_EQ(zan("--import '" + fixture("gamry_cv.DTA") + "' -o FC.SIM", ""), 0) << out;
  EXPECT_NE(out.find("Written [FC.SIM]: 41 points, "), std::string::npos) << out;
  auto m = std::make_unique<Model>();
  get_sim(*m, (dir / "FC.SIM").string());
  EXPECT_EQ(m->curves.nexp, 41);
  ASSERT_EQ(zan("--import '" + fixture("gamry_cv.DTA") + "' -o FC.PRN", ""), 0) << out;
  auto a = std::make_unique<Model>();
  get_ascii(*a, (dir / "FC.PRN").string());
  EXPECT_EQ(a->curves.nexp, 41);
}

TEST_F(ImportSession, ExportAtStartUpShowsItsProgrammeAndIsFittedWithItsCompanion) {
  write(dir / "fc.DTA", read(fixture("gamry_cv.DTA")));
  std::filesystem::copy_file(dir / "revers.mec", dir / "fc.mec");
  // Y loads the companion mechanism; ex shows the single fit; Esc ends it; N, N.
  ASSERT_EQ(zan("fc.DTA", "Yex\n\x1bNN"), 0) << out;
  const size_t programme = out.find("Gamry data file [fc.DTA]: 81 rows, 2 cycles.");
  const size_t offer = out.find("fc.mec");
  ASSERT_NE(programme, std::string::npos) << out;
  EXPECT_LT(programme, offer);
  EXPECT_NE(out.find("  NP  41"), std::string::npos) << out;
  EXPECT_NE(out.find("Do you want to save fit file (Y/N)? N"), std::string::npos) << out;
}

TEST_F(ImportSession, ReadmeFitOfAMeasuredCvFindsItsFormalPotential) {
  // The README's walk-through: a measured two-cycle CV (made from a simulation at
  // E = -0.480 V, Ke 0.01 cm/s, with noise of 0.3 % of its peak) fitted with the
  // quasi-reversible example as its companion, E started at -0.440 V.
  write(dir / "sample_cv.DTA", read(fixture("sample_cv.DTA")));
  std::filesystem::copy_file(dir / "quasi.mec", dir / "sample_cv.mec");
  ASSERT_EQ(zan("sample_cv.DTA", "Yo e 1 -0.44\nex\nRUN\nYfitlog\n40\nNN"), 0) << out;
  EXPECT_NE(out.find("  Cycle 2 of 2 (the last complete cycle); NC 2, SC 2"), std::string::npos) << out;
  const std::string log = read(dir / "fitlog.log");
  const size_t table_row = log.rfind("\n[ 1] ");  // the uncertainty block follows the table
  ASSERT_NE(table_row, std::string::npos) << log;
  const size_t last = table_row + 1;
  EXPECT_NEAR(std::stod(log.substr(last + 5)), -0.480, 0.002) << log;
}

TEST_F(ImportSession, CycleAndSignOptionsReachAnExportGivenAtStartUp) {
  write(dir / "fc.DTA", read(fixture("gamry_cv.DTA")));
  std::filesystem::copy_file(dir / "revers.mec", dir / "fc.mec");
  struct Case {
    const char* options;
    const char* line;
  };
  const Case cases[] = {
      {"--cycle 1", "  Cycle 1 of 2 (as asked); NC 1, SC 1"},
      {"--invert-current", "  Current: reductions positive in the file (--invert-current); sign kept."},
      {"--cycle 3", "Cycle 3 does not exist in data file [fc.DTA]: it holds 2 cycles."},
  };
  for (const Case& c : cases) {
    zan(std::string(c.options) + " fc.DTA", "Yex\n\x1bNN");
    EXPECT_NE(out.find(c.line), std::string::npos) << c.options << "\n" << out;
  }
}

TEST_F(ImportSession, M270FileIsStillReadAsOne) {
  // A simulation file's header and blocks under the M270 title is an M270 file.
  ASSERT_EQ(zan("revers.mec", "ex\nRUN\n Y N"), 0) << out;
  std::string sim = read(dir / "revers.sim");
  const size_t second = sim.find("\r\n", sim.find("\r\n") + 2);
  ASSERT_NE(second, std::string::npos);
  write(dir / "curve.dat", "PN  Model 270 Electrochemical Analysis\r\n" + sim.substr(second + 2));
  std::filesystem::copy_file(dir / "revers.mec", dir / "curve.mec");
  ASSERT_EQ(zan("curve.dat", "Yex\n\x1bNN"), 0) << out;
  EXPECT_EQ(out.find("data file [curve.dat]"), std::string::npos) << out;
  EXPECT_NE(out.find("Do you want to save fit file (Y/N)? N"), std::string::npos) << out;
  // Without companions the readable file goes on to the keyboard entry.
  std::filesystem::remove(dir / "curve.mec");
  EXPECT_EQ(zan("curve.dat", ""), 1);
  EXPECT_NE(out.find("/* Input Mechanism from keyboard */"), std::string::npos) << out;
  EXPECT_NE(out.find("Input ended [stdin]."), std::string::npos) << out;
}

TEST_F(ImportSession, ValuesKeptFromTheCompanionAreShownAgain) {
  // A CSV without times states no scan rate: before the companion the settings' 0.2
  // V/s is kept, after it the companion's 0.1 V/s, and that line is shown again.
  write(dir / "s.csv", read(fixture("sweep.tsv")));
  std::string mec = read(dir / "revers.mec");
  mec.replace(mec.find("SR  0.2"), 7, "SR  0.1");
  write(dir / "s.mec", mec);
  ASSERT_EQ(zan("s.csv", "Yex\n\x1bNN"), 0) << out;
  const size_t before = out.find("  SR  0.2          V/s  kept (no scan rate and no times in the file)");
  const size_t after = out.find("  SR  0.1          V/s  kept (no scan rate and no times in the file)");
  ASSERT_NE(before, std::string::npos) << out;
  ASSERT_NE(after, std::string::npos) << out;
  EXPECT_LT(before, after);
  EXPECT_LT(out.find("File [s.mec] exists."), after);
}

TEST_F(ImportSession, UnreadableDataFileIsRefusedBeforeAnyMechanismIsTyped) {
  // No companion files: the mechanism would be typed at the keyboard, and the keys
  // given would type one. Each file is refused first, with its reader's message.
  write(dir / "bad.csv", "E (V),I (A)\n0,1e-6\n-0.01,abc\n");
  write(dir / "noise.txt", "nothing to see\n");
  write(dir / "broken.dat", "PN  Model 270\r\nEXT CV\r\nNP  11\r\n");
  write(dir / "broken.sim", "VA  Zurid 270 Simulation (ZAN 2.4)\r\nFV  4.30\r\nEXT CV\r\n");
  struct Case {
    const char* file;
    std::string message;
  };
  const Case cases[] = {
      {"bad.csv", "Text in a number field of data file [bad.csv], line 3."},
      {"noise.txt", "Unknown data format [noise.txt]: neither an M270 file"},
      {"broken.dat", "Wrong M270 file [broken.dat]."},  // an M270 file stays one
      {"broken.sim", "Wrong simulation file [broken.sim]."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zan(c.file, "2\n1 1\n"), 1) << c.file;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.file << "\n" << out;
    EXPECT_EQ(out.find("/* Input Mechanism from keyboard */"), std::string::npos) << c.file << "\n" << out;
  }
}

}  // namespace
}  // namespace zan
