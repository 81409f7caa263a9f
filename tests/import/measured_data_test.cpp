// The importer invents no measurement: an incomplete last cycle is not completed, a
// gap in time is not bridged, a chronoamperogram with one reading before its step keeps
// its own instant. Each fixture is written here in every vendor's layout (vendor_writer.h)
// and every imported current is checked against the line the rows were made of.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "import/import_curve.h"
#include "import/read_measured.h"
#include "model/measured_points.h"
#include "tests/fatal_expect.h"
#include "tests/import/vendor_writer.h"

namespace zan {
namespace {

using namespace import_fixtures;

// A CV 0 -> -100 -> 0 mV in 1 mV rows 10 ms apart (0.1 V/s), cycle after cycle; cycle
// k >= 2 starts one row past 0 mV, where cycle k - 1 ended. The current (reductions
// positive) is a straight line of the potential on each branch, continuous at the
// vertex and from one cycle to the next.
constexpr double kVertex = -0.1;             // V
constexpr double kDown = -4e-5, kUp = 2e-5;  // A/V
double start_current(int k) { return 1e-6 + (k - 1) * (kDown - kUp) * kVertex; }
double cv_line(int k, int branch, double e) {
  const double a = start_current(k);
  return branch == 0 ? a + kDown * e : a + (kDown - kUp) * kVertex + kUp * e;
}

// Rows of `cycles` whole cycles and then a last one that stops `partial_mv` mV down
// (0: none); rows of cycle `gap_cycle` from -`gap_from` to -`gap_to` mV (down) are
// missing, their time passing all the same.
struct CvRows {
  int cycles = 2, partial_mv = 0, gap_cycle = 0, gap_from = 0, gap_to = 0;
  std::vector<Row> rows() const {
    std::vector<Row> out;
    int n = 0;  // rows' time index, 10 ms each
    auto add = [&](int k, int branch, int mv) {
      const double e = mv / 1000.0;
      const bool missing = k == gap_cycle && branch == 0 && -mv >= gap_from && -mv <= gap_to;
      if (!missing) out.push_back({e, -cv_line(k, branch, e), 0.01 * n, k});
      ++n;
    };
    const int last = cycles + (partial_mv > 0 ? 1 : 0);
    for (int k = 1; k <= last; ++k) {
      const int down_to = k > cycles ? -partial_mv : -100;
      for (int mv = k == 1 ? 0 : -1; mv >= down_to; --mv) add(k, 0, mv);
      if (k > cycles) break;
      for (int mv = -99; mv <= 0; ++mv) add(k, 1, mv);
    }
    return out;
  }
};

const Programme kProgramme{0, -0.1, 0, 0.1, 0.001};

std::string refusal(const std::string& bytes, const std::string& name, ImportOptions o = {}) {
  const test::Fatal f =
      test::fatal_of([&] { import_curve(parse_measured(bytes, name), o, ExperimentParameters(), name); });
  return f.thrown ? f.message : "(imported)";
}

bool near(double got, double want) { return std::fabs(got - want) <= 2e-6 * std::fabs(want) + 1e-12; }

// The stored cycle k of the CV above: point 0 the first cycle's start, the staircase of
// cycle k from point 1, every current the line of its branch.
void expect_cycle(const ImportedCurve& im, int k) {
  ASSERT_EQ(im.par.NP, 201);
  ASSERT_EQ(im.iexp.size(), 201u);
  EXPECT_TRUE(near(im.iexp[0], cv_line(1, 0, 0)));
  for (int i = 1; i < 201; ++i) {
    const int j = i - 1;
    const int mv = j <= 100 ? -j : -100 + (j - 100);
    EXPECT_EQ(im.epot[i], mv) << i;
    EXPECT_TRUE(near(im.iexp[i], cv_line(k, j <= 100 ? 0 : 1, mv / 1000.0)))
        << "point " << i << ": " << im.iexp[i] << " against " << cv_line(k, j <= 100 ? 0 : 1, mv / 1000.0);
  }
}

TEST(ImportMeasuredData, AnIncompleteLastCycleIsNeitherCountedNorCompleted) {
  CvRows f;
  f.cycles = 2;
  f.partial_mv = 60;  // the run stopped 60 mV into its third cycle
  const std::vector<Row> rows = f.rows();
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    const std::string bytes = layout.write(rows, kProgramme);
    const ImportedCurve im =
        import_curve(parse_measured(bytes, layout.name), {}, ExperimentParameters(), layout.name);
    EXPECT_EQ(im.cycle, 2);
    EXPECT_EQ(im.cycles, 2);
    EXPECT_EQ(im.par.NC, 2);
    EXPECT_EQ(im.par.SC, 2);
    EXPECT_EQ(im.par.segments, 2);
    EXPECT_EQ(im.par.IP, 0);
    EXPECT_EQ(im.par.V1, -100);
    EXPECT_EQ(im.par.FP, 0);
    const char* part = layout.format == DataFormat::Gamry ? "table" : "scan";
    EXPECT_EQ(im.cycles_text, std::string("2 cycles and a last ") + part + " of 60 rows, not a cycle");
    EXPECT_EQ(im.report[1], "Cycle 2 (the last complete cycle); NC 2, SC 2");
    expect_cycle(im, 2);
    // Asked for, the fragment is refused with the cycles that can be imported.
    ImportOptions o;
    o.cycle = 3;
    EXPECT_EQ(refusal(bytes, layout.name, o),
              std::string("Cycle 3 of data file [") + layout.name +
                  "] is incomplete (60 rows), and nothing is made up to complete it. Cycles that can be imported: "
                  "1, 2 (--cycle N).");
  }
}

// A file whose first cycle is incomplete (the run started at the vertex's side): the
// last complete cycle is stored, and the report says that the simulation runs the
// cycles before it whole, unlike the file.
TEST(ImportMeasuredData, AnIncompleteCycleBeforeTheStoredOneIsNamed) {
  CvRows f;
  f.cycles = 3;
  // Cycle 1 stops at its vertex, and cycle 2 follows at once (its rows 1 s earlier).
  std::vector<Row> rows;
  for (Row r : f.rows()) {
    if (r.cycle == 1 && r.t > 1.0 + 1e-9) continue;
    if (r.cycle > 1) r.t -= 1.0;
    rows.push_back(r);
  }
  const std::string bytes = write_gamry(rows, kProgramme);
  const ImportedCurve im =
      import_curve(parse_measured(bytes, "first.DTA"), {}, ExperimentParameters(), "first.DTA");
  EXPECT_EQ(im.cycle, 3);
  EXPECT_EQ(im.cycles_text, "2 cycles; incomplete: cycle 1");
  EXPECT_EQ(im.report[1], "Cycle 3 (the last complete cycle); NC 3, SC 3");
  EXPECT_EQ(im.report[2], "Cycle 1 of the file is incomplete; NC 3 simulates it as whole cycle");
  expect_cycle(im, 3);
}

TEST(ImportMeasuredData, AGapInTimeInsideABranchIsNotBridged) {
  CvRows f;
  f.cycles = 2;
  f.gap_cycle = 2;
  f.gap_from = 40;  // rows at -40 .. -69 mV of cycle 2 lost: 0.31 s without a row
  f.gap_to = 69;
  const std::vector<Row> rows = f.rows();
  // The rows on either side of the gap, 1-based as the message counts them.
  size_t before = 0;
  for (size_t i = 1; i < rows.size(); ++i)
    if (rows[i].t - rows[i - 1].t > 0.1) before = i;
  ASSERT_GT(before, 0u);
  for (const Layout& layout : kLayouts) {
    if (layout.format == DataFormat::CHI) continue;  // its layout has no times
    SCOPED_TRACE(layout.name);
    const std::string bytes = layout.write(rows, kProgramme);
    // By default the last cycle that is whole: cycle 1, and the report says why.
    const ImportedCurve im =
        import_curve(parse_measured(bytes, layout.name), {}, ExperimentParameters(), layout.name);
    EXPECT_EQ(im.cycle, 1);
    EXPECT_EQ(im.report[1],
              "Cycle 1 of 2 (the last complete cycle without a gap in time; cycle 2 has one); NC 1, SC 1");
    ASSERT_EQ(im.iexp.size(), 201u);
    for (int i = 0; i < 201; ++i) {
      const int mv = i <= 100 ? -i : -100 + (i - 100);
      EXPECT_TRUE(near(im.iexp[i], cv_line(1, i <= 100 ? 0 : 1, mv / 1000.0))) << i;
    }
    ImportOptions o;
    o.cycle = 2;
    char want[400];
    std::snprintf(
        want, sizeof want,
        "No rows for %.4g s between rows %zu and %zu of data file [%s] (%.3f and %.3f V, cycle 2; the rows "
        "are 0.01 s apart elsewhere): nothing is interpolated across a gap in time. Cycles that can be "
        "imported: 1 (--cycle N).",
        rows[before].t - rows[before - 1].t, before, before + 1, layout.name, rows[before - 1].E, rows[before].E);
    EXPECT_EQ(refusal(bytes, layout.name, o), want);
  }
  // A file of one cycle with a gap has nothing to offer instead: the message says how
  // to go on.
  f.cycles = 1;
  f.gap_cycle = 1;
  const std::string one = write_csv(f.rows(), kProgramme);
  const std::string got = refusal(one, "one.csv");
  EXPECT_NE(got.find("nothing is interpolated across a gap in time. Cut the rows on either side of the gap into "
                     "files of their own."),
            std::string::npos)
      << got;
}

TEST(ImportMeasuredData, GamryTablesRecordedApartAreMeasurementsNotCycles) {
  // Two cycles a minute apart (the instrument rested between two runs): the second
  // table is a measurement of its own, and nothing is drawn from the last row of the
  // first to it. Each is one cycle; the last is taken unless another is asked for.
  CvRows f;
  std::vector<Row> rows = f.rows();
  for (Row& r : rows)
    if (r.cycle == 2) r.t += 60;
  const std::string bytes = write_gamry(rows, kProgramme);
  const ImportedCurve im =
      import_curve(parse_measured(bytes, "apart.DTA"), {}, ExperimentParameters(), "apart.DTA");
  EXPECT_EQ(im.report[0], "Measurements in the file (--measurement N takes another):");
  EXPECT_EQ(im.report[1], "   1  CURVE1                         -0.100 to   0.000 V     201 rows");
  EXPECT_EQ(im.report[2], "   2  CURVE2                         -0.100 to   0.000 V     200 rows");
  EXPECT_EQ(im.report[3], "Measurement 2 taken: the last in the file");
  EXPECT_EQ(im.cycle, 1);
  EXPECT_EQ(im.par.NC, 1);
  EXPECT_EQ(first_measured_point(im.par), 0);
  // The table's own first row is 1 mV down: IP is rounded inward onto it, and the
  // staircase holds only the rows of the second run.
  EXPECT_EQ(im.par.IP, -1);
  EXPECT_EQ(im.epot[0], -1);
  EXPECT_TRUE(near(im.iexp[0], cv_line(2, 0, -0.001)));
  // The first, asked for, is the first run whole.
  const ImportedCurve first =
      import_curve(parse_measured(bytes, "apart.DTA", 1), {}, ExperimentParameters(), "apart.DTA");
  EXPECT_EQ(first.report[3], "Measurement 1 taken: as asked");
  ASSERT_EQ(first.iexp.size(), 201u);
  for (int i = 0; i < 201; ++i) {
    const int mv = i <= 100 ? -i : -100 + (i - 100);
    EXPECT_TRUE(near(first.iexp[i], cv_line(1, i <= 100 ? 0 : 1, mv / 1000.0))) << i;
  }
}

// A PalmSens session of three measurements over different ranges: each listed with
// its range and rows, the last taken by default, any other by its number.
TEST(ImportMeasuredData, ASessionOfThreeMeasurements) {
  // Measurement m sweeps 0 -> -(50 m) -> 0 mV in 1 mV rows; its current is m times
  // the line of one cycle.
  std::vector<std::string> entries;
  std::vector<std::vector<Row>> runs;
  for (int m = 1; m <= 3; ++m) {
    std::vector<Row> rows;
    const int vertex = 50 * m;
    int n = 0;
    for (int mv = 0; mv >= -vertex; --mv, ++n)
      rows.push_back({mv / 1000.0, -m * cv_line(1, 0, mv / 1000.0), 0.01 * n});
    for (int mv = -vertex + 1; mv <= 0; ++mv, ++n)
      rows.push_back({mv / 1000.0, -m * (1e-6 + kUp * mv / 1000.0), 0.01 * n});
    runs.push_back(rows);
    entries.push_back(palmsens_measurement(rows, {0, -vertex / 1000.0, 0, 0.1, 0.001}, "CV " + std::to_string(m)));
  }
  const std::string bytes = palmsens_session(entries);
  for (int asked : {0, 1, 2, 3}) {
    SCOPED_TRACE(asked);
    const ImportedCurve im = import_curve(parse_measured(bytes, "three.pssession", asked), {},
                                          ExperimentParameters(), "three.pssession");
    const int m = asked == 0 ? 3 : asked;
    ASSERT_GE(im.report.size(), 5u);
    EXPECT_EQ(im.report[0], "Measurements in the file (--measurement N takes another):");
    for (int k = 1; k <= 3; ++k) {
      char line[120];
      std::snprintf(line, sizeof line, "  %2d  %-28s  %7.3f to %7.3f V  %6zu rows", k,
                    ("CV " + std::to_string(k) + " (cv)").c_str(), -0.05 * k, 0.0,
                    runs[static_cast<size_t>(k - 1)].size());
      EXPECT_EQ(im.report[static_cast<size_t>(k)], line);
    }
    EXPECT_EQ(im.report[4], std::string("Measurement ") + std::to_string(m) +
                                " taken: " + (asked == 0 ? "the last in the file" : "as asked"));
    EXPECT_EQ(im.par.V1, -50 * m);
    ASSERT_EQ(im.iexp.size(), static_cast<size_t>(100 * m + 1));
    for (int i = 0; i <= 50 * m; ++i) EXPECT_TRUE(near(im.iexp[i], m * cv_line(1, 0, -i / 1000.0))) << i;
  }
  EXPECT_FATAL(parse_measured(bytes, "three.pssession", 4),
               "Measurement 4 does not exist in data file [three.pssession]: it holds 3 measurements "
               "(--measurement 1 to 3).");
  // A file of one measurement has no second.
  EXPECT_FATAL(parse_measured(write_csv(runs[0], kProgramme), "one.csv", 2),
               "Measurement 2 does not exist in data file [one.csv]: it holds 1 measurement (--measurement 1).");
}

// A chronoamperogram with one reading before the step (as instruments write a
// pre-step reading): its potential is IP, the step's instant follows that reading,
// and the current after it is Cottrell's K / sqrt(t) at the simulation's times.
TEST(ImportMeasuredData, AChronoamperogramWithOneRowBeforeTheStep) {
  constexpr double K = 2e-6;  // A s^0.5
  std::vector<Row> rows = {{0.0, 23e-9, 0.0}};
  for (int i = 1; i <= 20; ++i) rows.push_back({-0.5, K / std::sqrt(0.1 * i), 0.1 * i});
  std::string gamry = write_gamry(rows, kProgramme);
  gamry.replace(gamry.find("TAG\tCV"), 6, "TAG\tCHRONOA");
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {
      {"ca.DTA", gamry}, {"ca.csv", write_csv(rows, kProgramme)}, {"ca.txt", write_nova(rows, kProgramme)}};
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    const ImportedCurve im =
        import_curve(parse_measured(file.bytes, file.name), {}, ExperimentParameters(), file.name);
    const ExperimentParameters& p = im.par;
    EXPECT_EQ(p.technique, Technique::CA);
    EXPECT_EQ(p.IP, 0);
    EXPECT_EQ(p.V1, -500);
    EXPECT_NEAR(p.ST, 0.1, 1e-9);
    EXPECT_NEAR(p.VD, 2.0, 1e-6);
    ASSERT_EQ(p.NP, 30);
    ASSERT_EQ(im.iexp.size(), 30u);
    EXPECT_EQ(first_measured_point(p), 10);
    EXPECT_EQ(im.report[1], "IP     0.000 V  data (before the step)");
    // Point 10 + i is the current (i + 1) ST after the step, the reading of that row;
    // the sign turned (the file writes oxidations positive).
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(near(im.iexp[10 + i], -K / std::sqrt(0.1 * (i + 1)))) << i;
  }
}

// The report says which value is used and where the other came from: a vertex the SI
// grid from IP moved ("on the SI grid", then the header's), a header scan rate the
// data's own times contradict (the data's, then the header's).
TEST(ImportMeasuredData, TheReportLabelsTheValuesItUses) {
  // +1 -> -100 -> +1 mV in 5 mV rows (the vertex row at -100 mV), 50 ms apart: 0.1 V/s;
  // the header says the vertex is -100 mV and the scan rate 0.01 V/s, and it states an
  // initial potential far from the data's.
  std::vector<Row> rows;
  int n = 0;
  for (int mv = 1; mv > -100; mv -= 5, ++n) rows.push_back({mv / 1000.0, -cv_line(1, 0, mv / 1000.0), 0.05 * n});
  rows.push_back({-0.1, -cv_line(1, 0, -0.1), 0.05 * n++});
  for (int mv = -94; mv <= 1; mv += 5, ++n) rows.push_back({mv / 1000.0, -cv_line(1, 1, mv / 1000.0), 0.05 * n});
  const ImportedCurve im = import_curve(parse_measured(write_gamry(rows, {0.5, -0.1, 0.5, 0.01, 0.005}), "r.DTA"),
                                        {}, ExperimentParameters(), "r.DTA");
  const ExperimentParameters& p = im.par;
  // IP from the data (+1 mV), the grid from it in 5 mV steps: -99 mV, not the header's -100.
  EXPECT_EQ(p.IP, 1);
  EXPECT_EQ(p.V1, -99);
  auto line = [&](const std::string& start) {
    for (const std::string& l : im.report)
      if (l.rfind(start, 0) == 0) return l;
    return std::string("(no line ") + start + ")";
  };
  EXPECT_EQ(line("V1"), "V1    -0.099 V  on the SI grid; header -0.100 V");
  // The data's times: a least-squares fit of each leg, 0.1 V/s within the rounding of the
  // vertex row; the header's 0.01 V/s is 90 % off.
  EXPECT_NEAR(p.SR, 0.1, 0.002);
  char sr[160];
  std::snprintf(sr, sizeof sr,
                "SR  %-12.6g V/s  data (potential against time; the header's 0.01 V/s is %.0f %% off)", p.SR,
                100 * std::fabs(0.01 - p.SR) / p.SR);
  EXPECT_EQ(line("SR"), sr);
  EXPECT_NEAR(p.ST, p.SI / (p.SR * 1000), 1e-9);
}

// A NOVA export of two procedures: the row of column names again starts the second.
TEST(ImportMeasuredData, ANovaFileOfTwoProceduresHoldsTwoMeasurements) {
  CvRows f;
  f.cycles = 1;
  const std::vector<Row> first = f.rows();
  std::vector<Row> second;
  for (const Row& r : first)
    if (r.E >= -0.06) second.push_back({r.E, 2 * r.I, 0.01 * static_cast<double>(second.size())});
  // The second sweeps 0 -> -60 -> 0 mV: the rows of the first that lie above -60 mV.
  const std::string a = write_nova(first, kProgramme);
  const std::string bytes = a + write_nova(second, kProgramme);
  const size_t header_rows = first.size() + 1;
  const ImportedCurve im = import_curve(parse_measured(bytes, "two.txt"), {}, ExperimentParameters(), "two.txt");
  // Each block by its lines (the column names and its rows), its range and its rows.
  auto listed = [](int k, const std::string& title, double lo, size_t rows) {
    char line[120];
    std::snprintf(line, sizeof line, "  %2d  %-28s  %7.3f to %7.3f V  %6zu rows", k, title.c_str(), lo, 0.0, rows);
    return std::string(line);
  };
  EXPECT_EQ(im.report[1], listed(1, "lines 1-" + std::to_string(header_rows), -0.1, first.size()));
  EXPECT_EQ(
      im.report[2],
      listed(2, "lines " + std::to_string(header_rows + 1) + "-" + std::to_string(header_rows + second.size() + 1),
             -0.06, second.size()));
  EXPECT_EQ(im.report[3], "Measurement 2 taken: the last in the file");
  EXPECT_EQ(im.par.V1, -60);
  ASSERT_EQ(im.iexp.size(), 121u);
  for (int i = 0; i <= 60; ++i) EXPECT_TRUE(near(im.iexp[i], 2 * cv_line(1, 0, -i / 1000.0))) << i;
  const ImportedCurve one =
      import_curve(parse_measured(bytes, "two.txt", 1), {}, ExperimentParameters(), "two.txt");
  EXPECT_EQ(one.par.V1, -100);
  EXPECT_EQ(one.iexp.size(), 201u);
}

TEST(ImportMeasuredData, AChronoamperogramWithAGapInTimeIsRefused) {
  // Readings every 0.1 s, none from 0.6 to 3.5 s: the time points in between would be
  // made up.
  std::vector<Row> rows = {{0.0, 0.0, 0.0}};
  for (int i = 1; i <= 50; ++i)
    if (i <= 5 || i >= 35) rows.push_back({-0.5, 1e-6 / std::sqrt(0.1 * i), 0.1 * i});
  EXPECT_EQ(
      refusal(write_csv(rows, kProgramme), "gap.csv"),
      "No rows for 3 s between rows 6 and 7 of data file [gap.csv] (0.5 and 3.5 s after the step; the rows are "
      "0.1 s apart elsewhere): nothing is interpolated across a gap in time. Cut the rows on either side of the "
      "gap into files of their own.");
}

}  // namespace
}  // namespace zan
