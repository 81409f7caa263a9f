// One fixture per vendor read to the programme it was made with and to the current of
// every point, computed here from the lines the fixtures were made of.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "import/import_curve.h"
#include "import/read_measured.h"
#include "tests/import/fixture_curves.h"

namespace zan {
namespace {

using namespace import_fixtures;

ImportedCurve import_fixture(const std::string& name, ImportOptions o = {}) {
  const std::string path = fixture(name);
  return import_curve(read_measured(path), o, ExperimentParameters(), path);
}

struct CvCase {
  const char* file;
  DataFormat format;
  int cycles;     // in the file
  double SR;      // V/s, expected
  double SR_tol;  // the scan rate from the data's times is a regression
  float AR;       // cm^2 (0.01: none in the file)
};

// Every CV fixture: 0 -> -100 -> 0 mV, SI 5, AM 4/4, NP 41, the last cycle imported.
const CvCase kCvCases[] = {
    {"gamry_cv.DTA", DataFormat::Gamry, 2, 0.1, 0, 0.0707f},
    {"eclab_cv.mpt", DataFormat::ECLab, 2, 0.1, 0, 0.071f},
    {"nova_cv.txt", DataFormat::Nova, 2, 0.1, 0.001, 0.01f},
    {"chi_cv.txt", DataFormat::CHI, 2, 0.1, 0, 0.01f},
    {"palmsens_cv.pssession", DataFormat::PalmSens, 1, 0.1, 0, 0.01f},
    {"plain_cv.csv", DataFormat::CSV, 1, 0.1, 0.001, 0.01f},
};

// The staircase of one cycle: potential (mV) and branch of each point.
std::vector<std::pair<int, int>> staircase() {
  std::vector<std::pair<int, int>> s;
  for (int j = 0; j <= 20; ++j) s.push_back({-5 * j, 0});
  for (int j = 19; j >= 0; --j) s.push_back({-5 * j, 1});
  return s;
}

TEST(ImportReaders, EachVendorsCvGivesItsProgrammeAndItsCurrents) {
  for (const CvCase& c : kCvCases) {
    SCOPED_TRACE(c.file);
    std::string bytes;
    ASSERT_TRUE(read_whole_file(fixture(c.file), bytes));
    EXPECT_EQ(detect_data_format(bytes), c.format);
    const ImportedCurve im = import_fixture(c.file);
    const ExperimentParameters& p = im.par;
    EXPECT_EQ(p.technique, Technique::CV);
    EXPECT_EQ(im.cycles, c.cycles);
    EXPECT_EQ(im.cycle, c.cycles);
    EXPECT_EQ(p.NC, c.cycles);
    EXPECT_EQ(p.SC, c.cycles);
    EXPECT_EQ(p.segments, 2);
    EXPECT_EQ(p.IP, 0);
    EXPECT_EQ(p.V1, -100);
    EXPECT_EQ(p.FP, 0);
    EXPECT_EQ(p.SI, 5);
    EXPECT_EQ(p.AM, 4);
    EXPECT_EQ(p.NP, 41);
    EXPECT_NEAR(p.SR, c.SR, c.SR_tol + 1e-12);
    EXPECT_NEAR(p.ST, p.SI / (p.SR * 1000), 1e-12);
    EXPECT_FLOAT_EQ(p.AR, c.AR);
    ASSERT_EQ(im.iexp.size(), 41u);
    // The stored cycle k: point 0 is the first cycle's start, the cycle from point 1
    // (its last point lies past NP); a one-cycle file is laid out from point 0.
    const int k = c.cycles;
    const std::vector<std::pair<int, int>> s = staircase();
    for (size_t i = 0; i < 41; ++i) {
      const size_t j = k == 1 ? i : (i == 0 ? 0 : i - 1);
      const int cycle = (k > 1 && i == 0) ? 1 : k;
      EXPECT_EQ(im.epot[i], s[j].first) << i;
      EXPECT_PRED2(close, im.iexp[i], cv_current(cycle, s[j].second, s[j].first / 1000.0)) << i;
    }
  }
}

TEST(ImportReaders, AskedCycleIsImportedWithTheCyclesBeforeIt) {
  for (const char* file : {"gamry_cv.DTA", "eclab_cv.mpt", "nova_cv.txt", "chi_cv.txt"}) {
    SCOPED_TRACE(file);
    ImportOptions o;
    o.cycle = 1;
    const ImportedCurve im = import_fixture(file, o);
    EXPECT_EQ(im.par.NC, 1);
    EXPECT_EQ(im.par.SC, 1);
    const std::vector<std::pair<int, int>> s = staircase();
    ASSERT_EQ(im.iexp.size(), s.size());
    for (size_t i = 0; i < s.size(); ++i)
      EXPECT_PRED2(close, im.iexp[i], cv_current(1, s[i].second, s[i].first / 1000.0)) << i;
  }
}

TEST(ImportReaders, SettingsTheFileDoesNotDescribeAreKeptButAVertexHold) {
  ExperimentParameters base;
  base.VD = 2;  // a hold at each vertex the rows do not show
  base.IR = IrMode::ResistanceEntered;
  base.RU = 50;
  base.TE = 310.15f;
  const ImportedCurve im = import_curve(read_measured(fixture("gamry_cv.DTA")), {}, base, fixture("gamry_cv.DTA"));
  EXPECT_LT(im.par.VD, 0);
  EXPECT_EQ(im.par.IR, IrMode::ResistanceEntered);
  EXPECT_EQ(im.par.RU, 50);
  EXPECT_EQ(im.par.TE, 310.15f);
  bool said = false;
  for (const std::string& l : im.report)
    said |= l == "VD  pass         no hold at the vertices in the data (was 2 s)";
  EXPECT_TRUE(said);
}

TEST(ImportReaders, InvertCurrentKeepsTheFilesSign) {
  ImportOptions o;
  o.invert_current = true;
  const ImportedCurve plain = import_fixture("plain_cv.csv");
  const ImportedCurve inverted = import_fixture("plain_cv.csv", o);
  ASSERT_EQ(plain.iexp.size(), inverted.iexp.size());
  for (size_t i = 0; i < plain.iexp.size(); ++i) EXPECT_EQ(inverted.iexp[i], -plain.iexp[i]);
}

TEST(ImportReaders, DecimalCommaIsToldByTheFirstNumberWithAFraction) {
  // Whole numbers in the first rows say nothing about the decimal sign.
  std::string csv = "E (mV);I (nA)\n";
  for (int k = 0; k <= 40; ++k) {
    csv += std::to_string(-5 * k);
    csv += ';';
    csv += std::to_string(k);
    if (k >= 30) csv += ",5";
    csv += '\n';
  }
  const ImportedCurve im = import_curve(parse_measured(csv, "c.csv"), {}, ExperimentParameters(), "c.csv");
  ASSERT_EQ(im.iexp.size(), 41u);
  EXPECT_FLOAT_EQ(im.iexp[29], -29e-9f);
  EXPECT_FLOAT_EQ(im.iexp[35], -35.5e-9f);
}

// A U+FEFF after the content (an editor's, or the mark of a second file joined on)
// is a zero-width space, not a row: the curve is the one without it.
TEST(ImportReaders, AByteOrderMarkAfterTheContentIsNoRow) {
  std::string csv = "\xEF\xBB\xBFPotential (V),Current (A)\r\n";
  for (int k = 0; k <= 40; ++k) csv += std::to_string(-0.01 * k) + "," + std::to_string(1e-6 * k) + "\r\n";
  const ImportedCurve plain = import_curve(parse_measured(csv, "c.csv"), {}, ExperimentParameters(), "c.csv");
  for (const char* tail : {"\xEF\xBB\xBF", "\xEF\xBB\xBF\r\n", "\xEF\xBB\xBF\xEF\xBB\xBF\r\n"}) {
    const ImportedCurve marked =
        import_curve(parse_measured(csv + tail, "c.csv"), {}, ExperimentParameters(), "c.csv");
    EXPECT_EQ(marked.iexp, plain.iexp);
  }
  // Right after the last number, with no line end between.
  std::string joined = csv.substr(0, csv.size() - 2) + "\xEF\xBB\xBF";
  const ImportedCurve glued = import_curve(parse_measured(joined, "c.csv"), {}, ExperimentParameters(), "c.csv");
  EXPECT_EQ(glued.iexp, plain.iexp);
}

TEST(ImportReaders, ChiColumnNamesEndingInATab) {
  // The tab after the names is no separator: the rows are comma-separated.
  const std::string chi =
      "Dec. 1, 2026\nChronoamperometry\nInstrument Model:  CHI660E\nLow E (V) = -0.5\nInit P/N = N\n"
      "Sample Interval (s) = 0.05\nTime/sec, Current/A\t\n0.05, -1e-6\n0.10, -2e-6\n0.15, -3e-6\n";
  const ImportedCurve im = import_curve(parse_measured(chi, "x.txt"), {}, ExperimentParameters(), "x.txt");
  EXPECT_EQ(im.par.technique, Technique::CA);
  EXPECT_EQ(im.par.V1, -500);
  ASSERT_EQ(im.iexp.size(), 13u);
  EXPECT_FLOAT_EQ(im.iexp[12], 3e-6f);
}

TEST(ImportReaders, OneWaySweepIsOneSegment) {
  const ImportedCurve im = import_fixture("sweep.tsv");
  EXPECT_EQ(im.par.segments, 1);
  EXPECT_EQ(im.par.IP, 0);
  EXPECT_EQ(im.par.FP, -100);
  EXPECT_EQ(im.par.NP, 21);
  // No times and no scan rate in the file: the settings' own scan rate stays.
  EXPECT_EQ(im.par.SR, ExperimentParameters().SR);
  ASSERT_EQ(im.iexp.size(), 21u);
  for (int i = 0; i <= 20; ++i) EXPECT_PRED2(close, im.iexp[i], cv_current(1, 0, -0.005 * i)) << i;
}

TEST(ImportReaders, GamrySquareWaveGivesForwardAndReversePulses) {
  const ImportedCurve im = import_fixture("gamry_swv.DTA");
  const ExperimentParameters& p = im.par;
  EXPECT_EQ(p.technique, Technique::SWV);
  EXPECT_EQ(p.IP, 0);
  EXPECT_EQ(p.FP, -50);
  EXPECT_EQ(p.segments, 1);
  EXPECT_EQ(p.SI, 2);
  EXPECT_EQ(p.PH, 25);
  EXPECT_DOUBLE_EQ(p.FR, 25);
  EXPECT_DOUBLE_EQ(p.ST, 0.04);
  EXPECT_EQ(p.NP, 53);
  ASSERT_EQ(im.iexp.size(), 53u);
  // Point 0 is the hold at IP; then per step the forward pulse (beyond the step in the
  // scan direction, which goes down) and the reverse one.
  EXPECT_EQ(im.epot[0], 0);
  EXPECT_PRED2(close, im.iexp[0], (swv_forward(0) + swv_reverse(0)) / 2);
  for (int j = 0; j <= 25; ++j) {
    const double es = -0.002 * j;
    EXPECT_EQ(im.epot[2 * j + 1], -2 * j - 25);
    EXPECT_EQ(im.epot[2 * j + 2], -2 * j + 25);
    EXPECT_PRED2(close, im.iexp[2 * j + 1], swv_forward(es)) << j;
    EXPECT_PRED2(close, im.iexp[2 * j + 2], swv_reverse(es)) << j;
  }
}

TEST(ImportReaders, ChronoamperogramsFollowCottrellAtTheSimulationsTimes) {
  struct Case {
    const char* file;
    int16_t IP, E1, E2;
    float T1, T2;
    int NP;
  };
  const Case cases[] = {
      // Gamry: 0 V before the step, -0.5 V for 1 s, back to 0 V for 0.5 s.
      {"gamry_ca.DTA", 0, -500, 0, 1.0f, 0.5f, 40},
      // CH Instruments: no potential column; the step goes to Low E (Init P/N = N).
      {"chi_ca.txt", 0, -500, POTENTIAL_PASS, 1.0f, TIME_PASS, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const ImportedCurve im = import_fixture(c.file);
    const ExperimentParameters& p = im.par;
    EXPECT_EQ(p.technique, Technique::CA);
    EXPECT_EQ(p.IP, c.IP);
    EXPECT_EQ(p.V1, c.E1);
    EXPECT_EQ(p.V2, c.E2);
    EXPECT_FLOAT_EQ(p.VD, c.T1);
    EXPECT_FLOAT_EQ(p.T2, c.T2);
    EXPECT_DOUBLE_EQ(p.ST, 0.05);
    EXPECT_EQ(p.NP, c.NP);
    ASSERT_EQ(static_cast<int>(im.iexp.size()), c.NP);
    // Ten points at IP carry no current; point i >= 10 is (i - 9) ST after the step,
    // where i sqrt(t) is Cottrell's constant. The step back reoxidises (an anodic
    // current, negative in the program's sign; the fixture halves it), timed from its
    // own start.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(im.iexp[i], 0.0f);
    for (int i = 10; i < 30; ++i) {
      EXPECT_EQ(im.epot[i], c.E1);
      EXPECT_PRED2(close, im.iexp[i] * std::sqrt((i - 9) * 0.05), kCottrell) << i;
    }
    for (int i = 30; i < c.NP; ++i) {
      EXPECT_EQ(im.epot[i], c.E2);
      EXPECT_PRED2(close, im.iexp[i] * std::sqrt((i - 29) * 0.05), -kCottrell / 2) << i;
    }
  }
}

TEST(ImportReaders, ProgrammeReportSaysWhereEachValueCameFrom) {
  const ImportedCurve gamry = import_fixture("gamry_cv.DTA");
  const ImportedCurve nova = import_fixture("nova_cv.txt");
  auto has = [](const ImportedCurve& im, const std::string& line) {
    for (const std::string& l : im.report)
      if (l == line) return true;
    return false;
  };
  EXPECT_TRUE(has(gamry, "Cycle 2 of 2 (the last complete cycle); NC 2, SC 2"));
  EXPECT_TRUE(has(gamry, "V1    -0.100 V  header"));
  EXPECT_TRUE(has(gamry, "SI  5            mV   header"));
  EXPECT_TRUE(has(nova, "V1    -0.100 V  data"));
  EXPECT_TRUE(has(nova, "SI  5            mV   data (median step 5.3 mV)"));
  EXPECT_TRUE(has(nova, "Current: oxidations positive in the file; sign changed."));
  // Every line fits the console's 80 columns with its indent of two.
  for (const char* file : {"gamry_cv.DTA", "eclab_cv.mpt", "nova_cv.txt", "chi_cv.txt", "palmsens_cv.pssession",
                           "plain_cv.csv", "sweep.tsv", "gamry_swv.DTA", "gamry_ca.DTA", "chi_ca.txt"}) {
    ImportOptions o;
    o.invert_current = true;
    for (const ImportedCurve& im : {import_fixture(file), import_fixture(file, o)})
      for (const std::string& l : im.report) EXPECT_LE(l.size() + 2, 79u) << file << ": " << l;
  }
}

}  // namespace
}  // namespace zan
