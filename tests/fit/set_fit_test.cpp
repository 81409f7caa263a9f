// The global fit of a series: three scan rates of one quasi-reversible couple,
// simulated by the engine and given noise, fitted at once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "base/fatal_error.h"
#include "fit/set_fit.h"
#include "tests/fatal_expect.h"
#include "tests/fit/fit_fixture.h"

namespace zan {
namespace {

class SetFit : public test::FitFixture {
 protected:
  /// The whole default CV (2 mV steps) of E -500 mV, Ke 0.07 cm/s, alpha 0.5 at each
  /// scan rate, with 1 % noise from seed + the curve's index, as the curves of the set.
  /// At 0.05 V/s the couple is close to reversible (Ke / sqrt(D F v / RT) near 16), at
  /// 1 V/s inside the quasi-reversible range (near 3.5).
  void make_series(std::initializer_list<double> rates, unsigned seed = 10) {
    set.curves.clear();
    Model& m = app->model;
    m.par.SI = 2;
    m.par.NP = count_points_rounding_times(m.par);
    m.mech.redox[0].Ke = kKe;
    for (double sr : rates) {
      m.par.SR = sr;
      m.par.ST = m.par.SI / 1000.0 / sr;
      experiment_from_simulation();
      add_noise(seed++, 0.01);
      SetCurve c;
      c.file = "sr" + std::to_string(sr);
      c.model = std::make_unique<Model>(m);
      set.curves.push_back(std::move(c));
    }
  }

  /// The fit of E, Ke and alpha from E -470 mV, 3 x Ke, alpha 0.4; returns the log.
  std::string fit_set(int threads) {
    set.threads = threads;
    select_e_ke_alpha(-470, 3 * kKe, 0.4);
    char* buf = nullptr;
    size_t size = 0;
    std::FILE* log = open_memstream(&buf, &size);
    run_set_fit(*app, set, 0, log);
    std::fclose(log);
    std::string text(buf, size);
    std::free(buf);
    return text;
  }

  static constexpr double kKe = 0.07;  // cm/s
  FitSet set;
};

TEST_F(SetFit, ThreeScanRatesPinWhatTheSlowestAloneCannot) {
  for (unsigned seed : {10u, 20u}) {
    make_series({0.05, 0.2, 1.0}, seed);
    const std::string log = fit_set(0);
    const Simplex& s = app->model.simplex;
    const double* best = s.vertex[s.best];
    EXPECT_NEAR(best[0], -500, 1) << seed;
    EXPECT_NEAR(best[1], kKe, 0.05 * kKe) << seed;
    EXPECT_NEAR(best[2], 0.5, 0.02) << seed;
    // The log names each curve's error at the best vertex after every table.
    const size_t last = log.rfind("Curve  1 - r       File\r\n");
    ASSERT_NE(last, std::string::npos) << log;
    const std::vector<double>* errs = curve_errors_of(set, best, 3);
    ASSERT_NE(errs, nullptr);
    char lines[200];
    std::snprintf(lines, sizeof lines,
                  "    1  %10.3e  sr0.050000\r\n    2  %10.3e  sr0.200000\r\n"
                  "    3  %10.3e  sr1.000000\r\n\r\n",
                  (*errs)[0], (*errs)[1], (*errs)[2]);
    EXPECT_EQ(log.substr(last + 25, std::strlen(lines)), lines);
    // Then the intervals over the three curves, each with its own line and noise.
    EXPECT_NE(log.find("95 % intervals (3003 points, 2994 degrees of freedom", last), std::string::npos) << log;
  }

  // The slowest curve alone, from the same start: neither Ke nor alpha comes within
  // the bounds the set meets.
  make_series({0.05}, 10);
  Model& m = app->model;
  m.curves = set.curves[0].model->curves;
  m.par = set.curves[0].model->par;
  select_e_ke_alpha(-470, 3 * kKe, 0.4);
  fit_with_log(0);
  const double* alone = m.simplex.vertex[m.simplex.best];
  EXPECT_GT(std::fabs(alone[1] - kKe), 0.05 * kKe) << alone[1];
  EXPECT_GT(std::fabs(alone[2] - 0.5), 0.02) << alone[2];
}

TEST_F(SetFit, ThreadsGiveTheSerialResultBitForBit) {
  make_series({0.05, 0.2, 1.0});
  fit_set(1);
  const Simplex serial = app->model.simplex;
  const float isim = set.curves[2].model->curves.isim[400];
  for (int threads : {2, 3}) {
    fit_set(threads);
    const Simplex& now = app->model.simplex;
    EXPECT_EQ(now.best, serial.best);
    EXPECT_EQ(std::memcmp(serial.vertex, now.vertex, sizeof serial.vertex), 0) << threads;
    EXPECT_EQ(std::memcmp(serial.err, now.err, sizeof serial.err), 0) << threads;
    EXPECT_EQ(set.curves[2].model->curves.isim[400], isim);
  }
}

TEST_F(SetFit, ThePlotsShowTheCurvesInTurn) {
  make_series({0.05, 0.2, 1.0});
  set.threads = 0;
  for (int cycles = 1; cycles <= 4; ++cycles) {
    select_e_ke_alpha(-470, 3 * kKe, 0.4);
    run_set_fit(*app, set, cycles, nullptr);
    // Cycle c shows curve (c - 1) mod 3: its experiment and measured points are the
    // model's, which the plots draw.
    const Model& shown = *set.curves[static_cast<size_t>((cycles - 1) % 3)].model;
    EXPECT_EQ(set.shown, (cycles - 1) % 3);
    EXPECT_EQ(app->model.par.SR, shown.par.SR) << cycles;
    EXPECT_EQ(app->model.curves.iexp[300], shown.curves.iexp[300]) << cycles;
  }
}

TEST_F(SetFit, AFailingCurveIsRaisedInTheCallerAndTheNextVertexRuns) {
  make_series({0.05, 0.2, 1.0});
  select_e_ke_alpha(-470, 3 * kKe, 0.4);
  // The middle curve without any species: its simulation is refused by the engine.
  Model& mid = *set.curves[1].model;
  const double conc = mid.conc[0];
  for (int threads : {1, 3}) {
    set.threads = threads;
    mid.conc[0] = 0;
    EXPECT_FATAL(set_fit_error(app->model, set, 0), "Concentrations must not all be 0 [Do_Simul].")
        << threads << " threads";
    mid.conc[0] = conc;
    EXPECT_LT(set_fit_error(app->model, set, 0), 1) << threads;
  }
}

}  // namespace
}  // namespace zan

namespace zan {
namespace {

class SetFitStarts : public test::FitFixture {};

TEST_F(SetFitStarts, SeveralStartsOfAGlobalFitGiveOneAnswerOnAnyNumberOfThreads) {
  // Two scan rates in 10 mV steps, E and Ke from three starts; the starts run on
  // threads, each with the set's curves of its own.
  Model& m = app->model;
  m.mech.redox[0].Ke = 0.02;
  FitSet set;
  for (double sr : {0.1, 1.0}) {
    m.par.SR = sr;
    m.par.ST = m.par.SI / 1000.0 / sr;
    experiment_from_simulation();
    add_noise(static_cast<unsigned>(sr * 10), 0.01);
    SetCurve c;
    c.file = sr < 0.5 ? "slow" : "fast";
    c.model = std::make_unique<Model>(m);
    set.curves.push_back(std::move(c));
  }
  std::vector<Simplex> answers;
  std::vector<FitResult> results;
  for (int threads : {1, 3}) {
    app->fit_starts = 3;
    app->fit_threads = threads;
    set.threads = 1;
    m.opt.count = 2;
    m.opt.codes[0] = PK_E;
    m.opt.codes[1] = PK_KE;
    m.opt.steps[0] = 30;
    m.opt.steps[1] = 0.01;
    m.simplex.vertex[0][0] = -470;
    m.simplex.vertex[0][1] = 0.05;
    build_starting_simplex(m.opt, m.simplex);
    results.push_back(run_set_fit(*app, set, 0, nullptr));
    answers.push_back(m.simplex);
  }
  EXPECT_EQ(std::memcmp(&answers[0], &answers[1], sizeof(Simplex)), 0);
  const FitResult& r = results[0];
  EXPECT_EQ(r.starts, 3);
  EXPECT_EQ(r.best_start, results[1].best_start);
  ASSERT_EQ(r.curves.size(), 2u);
  EXPECT_EQ(r.curves[0].name, "slow");
  ASSERT_TRUE(r.uncertainty.computed);
  EXPECT_EQ(r.uncertainty.dof, 2 * 201 - 2 - 4);
  // One couple, two curves: every start comes back to the same E and Ke.
  EXPECT_EQ(r.same_minimum, 3);
  EXPECT_LE(r.uncertainty.params[1].low, 0.02);
  EXPECT_GE(r.uncertainty.params[1].high, 0.02);
}

}  // namespace
}  // namespace zan
