// A fit from several starts: spread around the one typed, run at once on threads, the
// best kept; the same answer, log included, on any number of threads.
#include "fit/fit_starts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fit/fit_result.h"
#include "tests/fit/fit_fixture.h"

namespace zan {
namespace {

TEST(StartValues, SpreadAroundTheTypedStartWithinTheirRanges) {
  OptimizeList opt;
  opt.count = 5;
  const int kinds[] = {PK_E, PK_KE, PK_A, PK_N, PK_KF};
  for (int i = 0; i < 5; ++i) opt.codes[i] = ParamCode::of(0, kinds[i]);
  const double row0[] = {-500, 0.01, 0.5, 2, 10};
  EXPECT_EQ(start_values(opt, row0, 0), std::vector<double>(row0, row0 + 5));
  std::set<double> es;
  for (int k = 1; k < 16; ++k) {
    const std::vector<double> v = start_values(opt, row0, k);
    EXPECT_GT(v[0], -700);
    EXPECT_LT(v[0], -300);
    EXPECT_GT(v[1], 0.001);
    EXPECT_LT(v[1], 0.1);
    EXPECT_GE(v[2], 0.2);
    EXPECT_LE(v[2], 0.8);
    EXPECT_EQ(v[3], 2);  // a whole number of electrons stays as typed
    EXPECT_GT(v[4], 1);
    EXPECT_LT(v[4], 100);
    es.insert(v[0]);
    EXPECT_EQ(v, start_values(opt, row0, k));  // the same for the same k
  }
  EXPECT_EQ(es.size(), 15u);  // no two starts alike
}

class FitStarts : public test::FitFixture {
 protected:
  // Waves at -350 mV and at -650 mV (0.6 of the first), with noise: the error of E of
  // one couple has its minimum near -350 mV and another near -612 mV, with a ridge
  // near -550 mV between them.
  void two_waves() {
    Model& m = app->model;
    m.mech.redox[0].E = -350;
    experiment_from_simulation();
    std::vector<float> first(m.curves.iexp, m.curves.iexp + m.par.NP);
    m.mech.redox[0].E = -650;
    experiment_from_simulation();
    for (int j = 0; j < m.par.NP; ++j) m.curves.iexp[j] = first[static_cast<size_t>(j)] + 0.6f * m.curves.iexp[j];
    add_noise(3, 0.002);
    m.mech.redox[0].E = -500;
  }

  // E alone from -620 mV, with the log kept; returns the log.
  std::string fit(int starts, int threads, FitResult& r) {
    Model& m = app->model;
    app->fit_starts = starts;
    app->fit_threads = threads;
    m.opt.count = 1;
    m.opt.codes[0] = PK_E;
    m.opt.steps[0] = 30;
    m.simplex.vertex[0][0] = -620;
    build_starting_simplex(m.opt, m.simplex);
    char* buf = nullptr;
    size_t size = 0;
    std::FILE* log = open_memstream(&buf, &size);
    r = run_fit(*app, 0, log);
    std::fclose(log);
    std::string text(buf, size);
    std::free(buf);
    return text;
  }
};

TEST_F(FitStarts, SeveralStartsFindTheMinimumOneStartMisses) {
  two_waves();
  FitResult one, four;
  fit(1, 1, one);
  const std::string log = fit(4, 4, four);
  const Simplex& s = app->model.simplex;
  // From -620 mV one simplex settles in the valley of the smaller wave; the start spread
  // 100 mV toward the other (-520 mV, past the ridge) finds the deeper one.
  EXPECT_NEAR(one.values[0].value, -612, 20);
  EXPECT_NEAR(four.values[0].value, -350, 20);
  EXPECT_LT(four.curves[0].error, one.curves[0].error);
  EXPECT_EQ(four.starts, 4);
  EXPECT_GT(four.best_start, 0);
  EXPECT_GE(four.same_minimum, 1);
  EXPECT_LT(four.same_minimum, 4);  // the start at -620 mV stayed in the other valley
  EXPECT_EQ(four.values[0].value, std::trunc(s.vertex[s.best][0]));
  // The log holds the kept start's tables, then which start it was.
  char line[160];
  std::snprintf(line, sizeof line,
                "Starts: 4, best from start %d; %d reached its minimum (within its 95 %% intervals)\r\n",
                four.best_start + 1, four.same_minimum);
  EXPECT_NE(log.find(line), std::string::npos) << log;
  // The result block says it under the counts.
  print_fit_result(app->con, app->model.mech, four, false);
  std::string text;
  for (int row = 1; row <= Console::kRows; ++row) text += app->con.row_text(row) + "\n";
  line[std::strlen(line) - 2] = '\0';
  EXPECT_NE(text.find(line), std::string::npos) << text;
}

TEST_F(FitStarts, TheSameAnswerOnAnyNumberOfThreads) {
  two_waves();
  std::vector<std::string> logs;
  std::vector<Simplex> simplexes;
  for (int threads : {1, 2, 6}) {
    FitResult r;
    logs.push_back(fit(6, threads, r));
    simplexes.push_back(app->model.simplex);
    EXPECT_EQ(r.starts, 6);
  }
  for (size_t k = 1; k < logs.size(); ++k) {
    EXPECT_EQ(logs[k], logs[0]) << k;
    EXPECT_EQ(std::memcmp(&simplexes[k], &simplexes[0], sizeof(Simplex)), 0) << k;
  }
}

}  // namespace
}  // namespace zan
