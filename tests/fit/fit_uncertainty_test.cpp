// The intervals of a fit against what they claim: on curves of a known mechanism with
// Gaussian noise, the 95 % interval covers the truth in about 95 % of the fits, and
// twice the noise gives twice the width. Each case fits 40 noisy curves, on threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/ordered_pool.h"
#include "fit/fit_result.h"
#include "fit/fit_statistics.h"
#include "fit/fit_uncertainty.h"
#include "tests/fit/fit_fixture.h"
#include "tests/one_couple.h"

namespace zan {
namespace {

TEST(FitStatistics, StudentQuantileAgainstTables) {
  const struct {
    int dof;
    double t;
  } cases[] = {{1, 12.706}, {2, 4.303},  {5, 2.571},   {6, 2.447},
               {10, 2.228}, {30, 2.042}, {120, 1.980}, {100000, 1.960}};
  for (const auto& c : cases) EXPECT_NEAR(t_quantile_95(c.dof), c.t, 1.5e-3) << c.dof;
}

TEST(FitStatistics, NormalMatrixInverseAndItsFlatColumns) {
  // [[4, 2], [2, 3]]^-1 = [[3, -2], [-2, 4]] / 8.
  std::vector<double> a = {4, 2, 2, 3};
  std::vector<bool> flat = invert_normal_matrix(a, 2);
  EXPECT_FALSE(flat[0] || flat[1]);
  EXPECT_NEAR(a[0], 3.0 / 8, 1e-12);
  EXPECT_NEAR(a[1], -2.0 / 8, 1e-12);
  EXPECT_NEAR(a[3], 4.0 / 8, 1e-12);
  // A zero column, and a column that repeats another: each is flat, the rest is the
  // inverse without it.
  a = {4, 0, 0, 0};
  flat = invert_normal_matrix(a, 2);
  EXPECT_TRUE(flat[1]);
  EXPECT_NEAR(a[0], 0.25, 1e-12);
  EXPECT_TRUE(std::isnan(a[3]));
  a = {1, 2, 0, 2, 4, 0, 0, 0, 5};  // column 2 = 2 x column 1 in the Gram matrix
  flat = invert_normal_matrix(a, 3);
  EXPECT_FALSE(flat[0]);
  EXPECT_TRUE(flat[1]);
  EXPECT_FALSE(flat[2]);
  EXPECT_NEAR(a[0], 1.0, 1e-9);
  EXPECT_NEAR(a[8], 0.2, 1e-12);
}

TEST(FitStatistics, RunsOfSigns) {
  // Alternating signs: as many runs as points, far more than noise gives; one sign
  // change in the middle: two runs, far fewer.
  std::vector<double> alternating, two_runs;
  for (int j = 0; j < 40; ++j) {
    alternating.push_back(j % 2 ? 1 : -1);
    two_runs.push_back(j < 20 ? 1 : -1);
  }
  EXPECT_GT(runs_score(alternating), 5);
  EXPECT_LT(runs_score(two_runs), -5);
  // Independent noise scores near 0.
  std::mt19937 gen(3);
  std::normal_distribution<double> noise;
  std::vector<double> white;
  for (int j = 0; j < 400; ++j) white.push_back(noise(gen));
  EXPECT_LT(std::fabs(runs_score(white)), 3);
  EXPECT_EQ(runs_score({1, 1, 1, -1}), 0);  // too few of one sign to judge
}

// One fit of its own, so that fits run side by side on threads: the one-couple
// mechanism of the fixture, the truth simulated, noise added, E and the rate constant
// fitted from a start off the truth.
struct NoisyFit {
  NoisyFit(bool ec, unsigned seed, double noise) {
    platform->attach(&keys);
    Model& m = app->model;
    // Quasi-reversible: Ke / sqrt(D F v / RT) near 1 at 0.2 V/s. EC: a reversible
    // couple whose product B goes on to C at 2/s, which the return sweep sees.
    test::one_couple(m, ec ? 1e4 : kKe);
    m.mech.nspecies = ec ? 3 : 2;
    m.mech.D[2] = 1e-5f;
    if (ec) {
      m.mech.nchem = 1;
      m.mech.chem[0] = ChemicalReaction{2, 0, 3, 0, kKf, 0};
    }
    m.par.SI = 10;  // 0 to -1000 mV and back: 201 points
    m.par.NP = count_points_rounding_times(m.par);
    m.mode = FileKind::M270;
    m.scale.scaled = 1;
    app->gfx.init();
    app->gfx.enter();
    auto copy = copy_mechanism(m.mech, "test");
    PlotContext pc = app->plot_context();
    app->simulate(copy.get(), &pc);
    m.curves.nexp = m.par.NP;
    double peak = 0;
    for (int j = 0; j < m.par.NP; ++j) peak = std::max(peak, std::fabs(double(m.curves.isim[j])));
    std::mt19937 gen(seed);
    std::normal_distribution<double> gauss;
    for (int j = 0; j < m.par.NP; ++j)
      m.curves.iexp[j] = static_cast<float>(m.curves.isim[j] + noise * peak * gauss(gen));
    m.ranges.nranges = 1;
    m.ranges.hi[0] = m.curves.nexp;
    m.opt.count = 2;
    m.opt.codes[0] = PK_E;
    m.opt.codes[1] = ec ? PK_KF : PK_KE;
    truth[0] = -500;
    truth[1] = ec ? kKf : kKe;
    const double start[2] = {-480, 3 * truth[1]};
    m.opt.steps[0] = 30;
    m.opt.steps[1] = 0.2 * start[1];
    m.simplex.vertex[0][0] = start[0];
    m.simplex.vertex[0][1] = start[1];
    build_starting_simplex(m.opt, m.simplex);
    // One thread each: the fits themselves run side by side.
    result = run_fit(*app, 0, nullptr);
  }

  static constexpr double kKe = 0.01;  // cm/s
  static constexpr double kKf = 2;     // 1/s
  std::unique_ptr<Platform> platform = std::make_unique<Platform>();
  TestPresenter keys;
  std::unique_ptr<App> app = std::make_unique<App>(*platform);
  double truth[2] = {};
  FitResult result;
};

// The fits of seeds 1..count of a case at a noise level, on every core.
std::vector<FitUncertainty> fits_of(bool ec, double noise, int count) {
  std::vector<FitUncertainty> out(static_cast<size_t>(count));
  OrderedPool<int, int> pool(std::max(1, std::min(usable_cores(), 16)), [&](const int& k, int&, int) {
    NoisyFit f(ec, static_cast<unsigned>(k + 1), noise);
    out[static_cast<size_t>(k)] = f.result.uncertainty;
  });
  for (int k = 0; k < count; ++k) pool.submit(k);
  for (int k = 0; k < count; ++k) pool.take();
  return out;
}

TEST(FitCoverage, NinetyFivePercentIntervalsCoverTheTruth) {
  for (bool ec : {false, true}) {
    const double truth[2] = {-500, ec ? NoisyFit::kKf : NoisyFit::kKe};
    // The width is an average and settles sooner than the coverage: ten curves of twice
    // the noise are held against the first ten of the forty.
    const std::vector<FitUncertainty> once = fits_of(ec, 0.01, 40), twice = fits_of(ec, 0.02, 10);
    for (int k = 0; k < 2; ++k) {
      int covered = 0;
      double width1 = 0, width2 = 0, se1 = 0, se2 = 0;
      for (size_t s = 0; s < once.size(); ++s) {
        ASSERT_TRUE(once[s].computed) << once[s].why;
        const ParamInterval& p = once[s].params[static_cast<size_t>(k)];
        ASSERT_TRUE(p.determined()) << ec << " " << k << " seed " << s + 1;
        if (p.low <= truth[k] && truth[k] <= p.high) ++covered;
        if (s >= twice.size()) continue;
        ASSERT_TRUE(twice[s].computed) << twice[s].why;
        const ParamInterval& q = twice[s].params[static_cast<size_t>(k)];
        // The width of a log kind as its factor, ln(high / low).
        width1 += k == 0 ? p.high - p.low : std::log(p.high / p.low);
        width2 += k == 0 ? q.high - q.low : std::log(q.high / q.low);
        se1 += p.std_error / p.value;
        se2 += q.std_error / q.value;
      }
      EXPECT_GE(covered, 34) << (ec ? "EC" : "quasi") << " parameter " << k;
      // E's interval is never narrower than the whole millivolt it is simulated in:
      // its standard error carries the doubling.
      const double ratio = k == 0 ? se2 / se1 : width2 / width1;
      EXPECT_NEAR(ratio, 2.0, 0.6) << (ec ? "EC" : "quasi") << " parameter " << k;
    }
  }
}

}  // namespace
}  // namespace zan

namespace zan {
namespace {

using Undetermined = test::FitFixture;

TEST_F(Undetermined, AReactionTheScanNeverReachesIsNamedSoWithoutANumber) {
  // C -> D at 10/s, but nothing ever makes C: moving Kf moves nothing.
  Model& m = app->model;
  m.mech.nspecies = 4;
  m.mech.D[2] = m.mech.D[3] = 1e-5f;
  m.mech.nchem = 1;
  m.mech.chem[0] = ChemicalReaction{3, 0, 4, 0, 10, 0};
  experiment_from_simulation();
  add_noise(5, 0.01);
  m.opt.count = 2;
  m.opt.codes[0] = PK_E;
  m.opt.codes[1] = PK_KF;
  m.opt.steps[0] = 30;
  m.opt.steps[1] = 2;
  m.simplex.vertex[0][0] = -480;
  m.simplex.vertex[0][1] = 10;
  build_starting_simplex(m.opt, m.simplex);
  const FitResult r = run_fit(*app, 0, nullptr);
  const FitUncertainty& u = r.uncertainty;
  ASSERT_TRUE(u.computed) << u.why;
  const ParamInterval& kf = u.params[1];
  EXPECT_FALSE(kf.determined());
  EXPECT_EQ(kf.bounded, Bounded::Neither);
  EXPECT_EQ(kf.low, 0);
  EXPECT_EQ(kf.high, std::numeric_limits<double>::infinity());
  EXPECT_EQ(interval_text(m.mech, kf), "Kf [ 1] not determined by this curve");
  // E is fixed by the curve all the same, as if Kf were not fitted.
  EXPECT_TRUE(u.params[0].determined());
  EXPECT_LE(u.params[0].low, -500);
  EXPECT_GE(u.params[0].high, -500);
  // A column that moves nothing has no correlation with the others.
  EXPECT_TRUE(std::isnan(u.correlation[1]));
  const std::vector<std::string> lines = correlation_lines(u);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Correlation       E1    Kf1");
  EXPECT_EQ(lines[2], "  Kf1              -      -");
  // The result block says the same.
  print_fit_result(app->con, m.mech, r, false);
  std::string text;
  for (int row = 1; row <= Console::kRows; ++row) text += app->con.row_text(row) + "\n";
  EXPECT_NE(text.find("  Kf [ 1] not determined by this curve"), std::string::npos) << text;
}

TEST_F(Undetermined, KeOfAReversibleCoupleHasOnlyALowerBound) {
  experiment_from_simulation();  // Ke 1e4 cm/s: reversible at any scan rate here
  add_noise(9, 0.01);
  Model& m = app->model;
  m.opt.count = 2;
  m.opt.codes[0] = PK_E;
  m.opt.codes[1] = PK_KE;
  m.opt.steps[0] = 30;
  m.opt.steps[1] = 20;
  m.simplex.vertex[0][0] = -480;
  m.simplex.vertex[0][1] = 100;
  build_starting_simplex(m.opt, m.simplex);
  const FitResult r = run_fit(*app, 0, nullptr);
  const ParamInterval& ke = r.uncertainty.params[1];
  EXPECT_EQ(ke.bounded, Bounded::Below);
  EXPECT_EQ(ke.high, std::numeric_limits<double>::infinity());
  // Where the wave starts to broaden at 0.2 V/s: Ke / sqrt(D F v / RT) of about 1 to
  // 15, that is 0.01 to 0.15 cm/s, as the noise allows.
  EXPECT_GT(ke.low, 0.005);
  EXPECT_LT(ke.low, 0.5);
  char want[96];
  std::snprintf(want, sizeof want, "Ke [ 1] > %.2g cm/s: the curve is reversible, only a lower bound", ke.low);
  EXPECT_EQ(interval_text(m.mech, ke), want);
}

}  // namespace
}  // namespace zan

namespace zan {
namespace {

using IntervalPoints = test::FitFixture;

TEST_F(IntervalPoints, OnlyMeasurementsCountAsResiduals) {
  // The third of three cycles stored: its point 0 is the end of the cycle before, not a
  // measurement of this one, and is no residual (as it is no part of the fit error).
  Model& m = app->model;
  m.par.NC = 3;
  m.par.SC = 3;
  m.par.NP = count_points_rounding_times(m.par);
  experiment_from_simulation();
  add_noise(8, 0.01);
  select({-480, -490});
  const FitResult r = run_fit(*app, 0, nullptr);
  ASSERT_TRUE(r.uncertainty.computed) << r.uncertainty.why;
  EXPECT_EQ(r.uncertainty.points, m.curves.nexp - 1);
  EXPECT_EQ(r.uncertainty.dof, m.curves.nexp - 1 - 1 - 2);
}

}  // namespace
}  // namespace zan
