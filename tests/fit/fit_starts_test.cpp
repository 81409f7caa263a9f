// A fit from several starts: spread around the one typed, run at once on threads, the
// best kept; the same answer, log included, on any number of threads.
#include "fit/fit_starts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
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
  std::vector<std::pair<int, double>> extra;  // parameters of couple 1 besides E: kind, start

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

  // E from -620 mV and the extra parameters of couple 1 from their values, with the
  // log kept; returns the log.
  std::string fit(int starts, int threads, FitResult& r) {
    Model& m = app->model;
    app->fit_starts = starts;
    app->fit_threads = threads;
    m.opt.count = static_cast<int16_t>(1 + extra.size());
    m.opt.codes[0] = PK_E;
    m.opt.steps[0] = 30;
    m.simplex.vertex[0][0] = -620;
    for (size_t i = 0; i < extra.size(); ++i) {
      m.opt.codes[i + 1] = ParamCode::of(0, extra[i].first);
      m.opt.steps[i + 1] = extra[i].first == PK_A ? 0.1 : 0.2 * extra[i].second;
      m.simplex.vertex[0][i + 1] = extra[i].second;
    }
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

// Esc is read by start 0 between its cycles; the other starts, running or not yet
// begun, stop at the end of their next cycle, and the threads that help them end
// with them.
TEST_F(FitStarts, EscStopsEveryStart) {
  two_waves();
  const Model before = app->model;
  FitResult full;
  fit(6, 1, full);
  for (int threads : {1, 24}) {
    SCOPED_TRACE(threads);
    app->model = before;
    keys.set_keys_waiting(true);
    keys.keys("\x1b");
    FitResult r;
    fit(6, threads, r);
    EXPECT_EQ(keys.keys_left(), 0u);
    EXPECT_EQ(r.starts, 6);
    EXPECT_LT(r.simulations, full.simulations);
    if (threads == 1) {
      // One after another, each start after the first reads the stop at the end of
      // its first cycle.
      EXPECT_EQ(r.ending, "[1] Esc key pressed.");
      EXPECT_EQ(r.cycles, 1);
      EXPECT_LT(r.simulations, full.simulations / 2);
    }
  }
}

// Threads whose start has ended simulate the rows the running starts offer (with 24
// threads, from the first cycle on); whoever simulated a row, the log,
// the simplex, the errors and the count of simulations are the same bit for bit.
TEST_F(FitStarts, TheSameAnswerOnAnyNumberOfThreads) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    int starts;
    bool ahead;  // rows simulated ahead are used
  };
  const Case cases[] = {
      {"E alone, two minima", [this] { two_waves(); }, 6, true},
      {"E, Ke and alpha of a quasi-reversible couple",
       [this] {
         app->model.mech.redox[0].Ke = 0.01;
         experiment_from_simulation();
         add_noise(5, 0.002);
         extra = {{PK_KE, 0.03}, {PK_A, 0.4}};
       },
       3, true},
      // The charging current of the double layer is put on the scale the comparison
      // of the run before left: a row's run depends on more than the row, and no row
      // simulated ahead may be used.
      {"double layer",
       [this] {
         Model& m = app->model;
         m.par.IR = IrMode::DoubleLayer;
         m.par.RU = 2000.0f;
         m.par.DL = 1e-5f;
         two_waves();
       },
       6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->model = Model{};
    test::one_couple(app->model);
    app->model.par.SI = 10;
    app->model.par.NP = count_points_rounding_times(app->model.par);
    app->model.mode = FileKind::M270;
    app->model.scale.scaled = 1;
    extra.clear();
    c.setup();
    const Model before = app->model;
    std::vector<std::string> logs;
    std::vector<Simplex> simplexes;
    std::vector<FitResult> results;
    for (int threads : {1, 2, 24}) {
      app->model = before;
      FitResult r;
      logs.push_back(fit(c.starts, threads, r));
      simplexes.push_back(app->model.simplex);
      results.push_back(r);
      EXPECT_EQ(r.starts, c.starts);
    }
    EXPECT_EQ(results[0].simulated_ahead, 0);  // one thread: nobody to simulate ahead
    if (c.ahead) {
      EXPECT_GT(results[2].simulated_ahead, 0);
    } else {
      for (const FitResult& r : results) EXPECT_EQ(r.simulated_ahead, 0);
    }
    for (size_t k = 1; k < logs.size(); ++k) {
      EXPECT_EQ(logs[k], logs[0]) << k;
      EXPECT_EQ(std::memcmp(&simplexes[k], &simplexes[0], sizeof(Simplex)), 0) << k;
      EXPECT_EQ(results[k].simulations, results[0].simulations) << k;
      EXPECT_EQ(results[k].cycles, results[0].cycles) << k;
      EXPECT_EQ(results[k].ending, results[0].ending) << k;
      EXPECT_EQ(results[k].best_start, results[0].best_start) << k;
    }
  }
}

}  // namespace
}  // namespace zan
