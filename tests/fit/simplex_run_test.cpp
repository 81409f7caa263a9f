// The simplex driven on a real one-couple mechanism (see fit_fixture.h).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/fatal_error.h"
#include "files/atomic_file.h"
#include "fit/fit_checks.h"
#include "tests/fatal_expect.h"
#include "tests/fit/fit_fixture.h"

namespace zan {
namespace {

using SimplexRun = test::FitFixture;

TEST_F(SimplexRun, OneParameterFailedExpansionKeepsTheReflectedPoint) {
  experiment_from_simulation();  // at E = -500 mV
  // Two vertices: the centroid is the better one (-490), the reflection lands on the
  // experiment's own -500 mV and the expansion overshoots to -510 mV.
  select({-480, -490});
  fit(1);
  const Simplex& s = app->model.simplex;
  EXPECT_EQ(s.vertex[0][0], -500.0);
  EXPECT_EQ(s.err[0], error_at(-500));
  EXPECT_LT(s.err[0], error_at(-510));
  EXPECT_EQ(s.best, 0);
  EXPECT_EQ(s.worst, 1);
  EXPECT_TRUE(message_shown("[1] New point; expansion [1] Failed Expansion"));
  EXPECT_TRUE(message_shown("[1] Maximum number of cycles reached"));
}

TEST_F(SimplexRun, FailedContractionRebuildsAroundTheBestVertex) {
  // An experiment with two waves, -200 and -800 mV (the second at 0.6 of the first):
  // the score of E has two valleys and a ridge near -575 mV between them.
  Model& m = app->model;
  m.mech.redox[0].E = -200;
  experiment_from_simulation();
  std::vector<float> first(m.curves.iexp, m.curves.iexp + m.par.NP);
  m.mech.redox[0].E = -800;
  experiment_from_simulation();
  for (int j = 0; j < m.par.NP; ++j) m.curves.iexp[j] = first[j] + 0.6f * m.curves.iexp[j];
  // Best -350 and -800 in the two valleys, worst -500 on the ridge: the centroid is at
  // -575, the reflection -650 beats the worst but not the best, the contraction with
  // 0.5 (-612.5) is worse than the worst.
  select({-350, -800, -500}, {10, 11, 12});
  ASSERT_LT(error_at(-650), error_at(-500));
  ASSERT_GT(error_at(-650), error_at(-350));
  ASSERT_GE(error_at(-612.5), error_at(-500));
  fit(1);
  const Simplex& s = m.simplex;
  EXPECT_EQ(s.best, 0);
  EXPECT_EQ(s.vertex[0][0], -350.0);
  EXPECT_EQ(s.vertex[1][0], -575.0);              // halfway to the best
  EXPECT_EQ(s.vertex[2][0], (-350 - 612.5) / 2);  // from the contracted point
  EXPECT_DOUBLE_EQ(s.vertex[2][1], (10 + 9.75) / 2);
  EXPECT_EQ(s.err[1], error_at(-575));
  EXPECT_EQ(s.err[2], error_at((-350 - 612.5) / 2));
  EXPECT_EQ(s.worst, 1);
  EXPECT_TRUE(message_shown("[1] New point; contraction  0.5"));
  EXPECT_TRUE(message_shown("[1] Failed Contraction"));
  EXPECT_TRUE(message_shown("[1] Rebuilding"));
  EXPECT_TRUE(message_shown("[2] Rebuilding"));
  EXPECT_FALSE(message_shown("[0] Rebuilding"));  // the best vertex stays
}

TEST_F(SimplexRun, EndMessages) {
  experiment_from_simulation();
  // Already within 1 mV: one cycle still runs; the simplex is rebuilt around its best
  // vertex once, and the fit is done when the rebuilt one converges on it again...
  select({-500, -500.5});
  const std::string log = fit_with_log(0);
  EXPECT_EQ(log.find("Restart after cycle 1 around the best vertex\r\n\r\n"), log.find("Restart"));
  EXPECT_EQ(log.find("Restart", log.find("Restart") + 1), std::string::npos);
  const int c = table_numbers(log).back();
  EXPECT_GT(c, 1);
  EXPECT_TRUE(message_shown(cycle_message(c, "Best Fitting Done")));
  // ...unless that cycle was the last allowed one.
  select({-500, -500.5});
  fit(1);
  EXPECT_TRUE(message_shown("[1] Maximum number of cycles reached"));
  EXPECT_FALSE(message_shown("[1] Best Fitting Done"));
  // Esc, read at the end of the first cycle, ends the fit and wins over the limit.
  select({-300, -330});
  keys.set_keys_waiting(true);
  keys.keys("N");
  keys.line("1");
  keys.keys("\x1b");
  best_fit(*app);
  EXPECT_EQ(keys.keys_left(), 0u);
  EXPECT_TRUE(message_shown("[1] Esc key pressed."));
  EXPECT_FALSE(message_shown("[1] Maximum number of cycles reached"));
}

TEST_F(SimplexRun, LogHoldsOneTablePerCycleAndTheFinalBest) {
  experiment_from_simulation();
  select({-300, -330});
  const std::string log = fit_with_log(3);
  EXPECT_EQ(table_numbers(log), (std::vector<int>{1, 2, 3, 3}));
  EXPECT_TRUE(message_shown("[3] Maximum number of cycles reached"));
  // The last table holds the final best vertex, in volts.
  const Simplex& s = app->model.simplex;
  char e[16];
  std::snprintf(e, sizeof e, "%10.3f", s.vertex[s.best][0] / 1000);
  const std::string row = "[ 1] " + std::string(22, ' ') + e + std::string(31, ' ') + "\r\n\r\n";
  EXPECT_EQ(log.substr(log.size() - row.size()), row);
}

// A log the disk does not take ends the fit with the log's name and the status of an
// unwritten result, never a quiet success, and the log of an earlier fit under that
// name stays as it was; a log that is written reads back whole.
TEST_F(SimplexRun, AnUnwrittenLogIsReportedAndKeepsThePreviousLog) {
  const std::filesystem::path old_dir = std::filesystem::current_path();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zan_fitlog_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  const auto read = [](const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  experiment_from_simulation();
  const auto fit = [&](const char* cycles) {
    select({-300, -330});
    keys.keys("Y");
    keys.line("kept");
    keys.line(cycles);
    best_fit(*app);
  };
  fit("2");
  const std::string first = read("kept.log");
  EXPECT_EQ(table_numbers(first), (std::vector<int>{1, 2, 2}));
  // The fourth write of the next log fails as a full disk would, in the middle of
  // its first table.
  AtomicFile::fail_operation_for_testing(3);
  const test::Fatal unwritten = test::fatal_of([&] { fit("3"); });
  EXPECT_TRUE(unwritten.thrown) << "a log that could not be written was not reported";
  EXPECT_EQ(unwritten.message, "Unable to write [kept.log].");
  EXPECT_EQ(unwritten.status, kExitUnwritten);
  AtomicFile::fail_operation_for_testing(-1);
  EXPECT_TRUE(read("kept.log") == first);
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(".")) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);  // no temporary file left beside it
  std::filesystem::current_path(old_dir);
  std::filesystem::remove_all(dir);
}

TEST_F(SimplexRun, ImpossibleVertexIsNotSimulated) {
  experiment_from_simulation();
  Model& m = app->model;
  m.opt.count = 2;
  m.opt.codes[0] = PK_KE;
  m.opt.codes[1] = 8 * 0 + PK_C;  // conc of species 1 goes to the shared array
  m.simplex.vertex[0][0] = 1e4;
  m.simplex.vertex[0][1] = 2;
  m.simplex.vertex[1][0] = -1e4;
  m.simplex.vertex[1][1] = 3;
  m.curves.isim[5] = 42;
  EXPECT_EQ(single_fit(*app, 1), kImpossibleFitError);
  EXPECT_EQ(m.curves.isim[5], 42);
  EXPECT_EQ(m.conc[0], 1);
  EXPECT_LT(single_fit(*app, 0), 1e-6);
  EXPECT_EQ(m.conc[0], 2);
}

TEST_F(SimplexRun, RateConstantNeverGoesNegative) {
  // EC: B -> C at 0.001 1/s hardly touches the curve; the fit starts at Kf 10 (step
  // 2) and walks down. Expansions below 0 must not be taken, nor count as converged.
  Model& m = app->model;
  m.mech.nspecies = 3;
  m.mech.D[2] = 1e-5f;
  m.mech.nchem = 1;
  m.mech.chem[0] = ChemicalReaction{2, 0, 3, 0, 0.001, 0};
  experiment_from_simulation();
  m.opt.count = 1;
  m.opt.codes[0] = PK_KF;
  m.opt.steps[0] = 2;
  m.simplex.vertex[0][0] = 10;
  m.simplex.vertex[1][0] = 12;
  fit(0);
  const Simplex& s = m.simplex;
  EXPECT_GT(s.vertex[0][0], 0);
  EXPECT_GT(s.vertex[1][0], 0);
  EXPECT_LT(s.vertex[s.best][0], 1) << s.vertex[s.best][0];
  EXPECT_TRUE(std::isfinite(s.err[0]) && std::isfinite(s.err[1]));
}

TEST_F(SimplexRun, RestartRecoversThreeParametersOfAQuasiReversibleCurve) {
  // The whole default CV (2 mV steps) of a quasi-reversible couple, Ke 0.01 cm/s. The
  // first convergence comes early on the ridge of Ke against alpha; the restarts
  // carry the fit to the true values.
  Model& m = app->model;
  m.par.SI = 2;
  m.par.NP = count_points_rounding_times(m.par);
  m.mech.redox[0].Ke = 0.01;
  experiment_from_simulation();
  select_e_ke_alpha(-470, 0.05, 0.4);
  const std::string log = fit_with_log(0);
  const Simplex& s = m.simplex;
  const double* best = s.vertex[s.best];
  EXPECT_NEAR(best[0], -500, 1);
  EXPECT_NEAR(best[1], 0.01, 0.05 * 0.01);
  EXPECT_NEAR(best[2], 0.5, 0.02);
  EXPECT_NE(log.find("Restart after cycle "), std::string::npos);
  EXPECT_TRUE(message_shown(cycle_message(table_numbers(log).back(), "Best Fitting Done")));
}

TEST_F(SimplexRun, ThreeParametersOfANoisyCurve) {
  // The same curve with Gaussian noise of 1 % of its peak, three fixed seeds.
  Model& m = app->model;
  m.par.SI = 2;
  m.par.NP = count_points_rounding_times(m.par);
  m.mech.redox[0].Ke = 0.01;
  for (unsigned seed : {1u, 2u, 3u}) {
    experiment_from_simulation();
    add_noise(seed, 0.01);
    select_e_ke_alpha(-470, 0.05, 0.4);
    fit_with_log(0);
    const double* best = m.simplex.vertex[m.simplex.best];
    EXPECT_NEAR(best[0], -500, 2) << seed;
    EXPECT_NEAR(best[1], 0.01, 0.1 * 0.01) << seed;
    EXPECT_NEAR(best[2], 0.5, 0.05) << seed;
  }
}

}  // namespace
}  // namespace zan
