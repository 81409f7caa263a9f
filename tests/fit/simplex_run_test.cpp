// The simplex driven on a real one-couple mechanism: short CVs of the reversible
// couple A + e <=> B, the experimental curve made by the engine itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "engine/simulation.h"
#include "fit/fit_checks.h"
#include "fit/simplex.h"
#include "fit/single_fit.h"
#include "platform/platform.h"
#include "platform/test_presenter.h"

namespace zan {
namespace {

class SimplexRun : public testing::Test {
 protected:
  SimplexRun() {
    platform->attach(&keys);
    Model& m = app->model;
    m.mech.profiles = profiles.get();
    m.mech.nspecies = 2;
    m.mech.nredox = 1;
    m.mech.D[0] = m.mech.D[1] = 1e-5f;
    m.mech.redox[0] = RedoxCouple{1, 2, 1, -500, 1e4, 0.5};
    m.conc[0] = 1;
    // A short scan keeps each simulation cheap: 0 to -1000 mV and back in 10 mV steps.
    m.par.SI = 10;
    m.par.NP = count_points(m.par);
    m.mode = FileKind::M270;  // best-fit mode: the engine draws nothing
    m.scale.scaled = 1;
    app->gfx.init();
    app->gfx.enter();
  }

  /// The engine's curve for the mechanism as it stands, kept as the experimental one.
  void experiment_from_simulation() {
    Model& m = app->model;
    auto copy = copy_mechanism(m.mech, "test");
    PlotContext pc = app->plot_context();
    SimRun run = app->sim_run(copy.get(), &pc);
    Do_Simul(run);
    m.curves.nexp = m.par.NP;
    for (int j = 0; j < m.par.NP; ++j) m.curves.iexp[j] = m.curves.isim[j];
    m.ranges.nranges = 1;
    m.ranges.lo[0] = 0;
    m.ranges.hi[0] = m.curves.nexp;
  }

  /// Selects E of couple 1 (mV) and, when kf values are given, Kf of reaction 1, which
  /// the mechanism has not got: a parameter that moves the simplex but not the curve.
  void select(std::initializer_list<double> e, std::initializer_list<double> kf = {}) {
    Model& m = app->model;
    m.opt.count = static_cast<int16_t>(kf.size() == 0 ? 1 : 2);
    m.opt.codes[0] = 8 * 0 + PK_E;
    m.opt.codes[1] = 8 * 0 + PK_KF;
    int i = 0;
    for (double v : e) m.simplex.vertex[i++][0] = v;
    i = 0;
    for (double v : kf) m.simplex.vertex[i++][1] = v;
  }

  /// Shape score of a potential E (mV), the simplex left as it was.
  double error_at(double e) {
    Model& m = app->model;
    Simplex keep = m.simplex;
    m.simplex.vertex[0][0] = e;
    double err = Single_Fit(*app, 0);
    m.simplex = keep;
    return err;
  }

  /// The whole fit as the main program starts it: no log, the cycle limit typed.
  void fit(int limit) {
    keys.keys("N");
    keys.line(std::to_string(limit));
    best_fit(*app);
  }

  /// run_simplex with a log kept in memory, the starting vertices evaluated first as
  /// best_fit does; returns the log.
  std::string fit_with_log(int limit) {
    Simplex& s = app->model.simplex;
    s.best = s.worst = 0;
    for (int i = 0; i <= app->model.opt.count; ++i) {
      s.err[i] = Single_Fit(*app, i);
      if (!(s.err[i] >= s.err[s.best])) s.best = static_cast<int16_t>(i);
      if (s.err[i] > s.err[s.worst]) s.worst = static_cast<int16_t>(i);
    }
    char* buf = nullptr;
    size_t size = 0;
    std::FILE* log = open_memstream(&buf, &size);
    run_simplex(*app, limit, log);
    std::fclose(log);
    std::string text(buf, size);
    std::free(buf);
    return text;
  }

  /// True when the text, in the colour of the fit's messages, stands at the left edge
  /// of some text line near the top of the graphics screen.
  bool message_shown(const std::string& text) const {
    auto probe = std::make_unique<Graphics>();
    probe->init();
    probe->out_text_xy(0, 0, text);
    const Graphics& g = app->gfx;
    for (int y = 0; y < 120; ++y) {
      bool all = true;
      for (int py = 0; py < 8 && all; ++py)
        for (int px = 0; px < g.text_width(text) && all; ++px)
          if (probe->get_pixel(px, py) != 0 && g.get_pixel(px, y + py) != g.color()) all = false;
      if (all) return true;
    }
    return false;
  }

  /// The cycle numbers of the log's tables, in order.
  static std::vector<int> table_numbers(const std::string& log) {
    std::vector<int> n;
    for (size_t at = log.find("Conc."); at != std::string::npos; at = log.find("Conc.", at + 1)) {
      size_t line = log.rfind('\n', at);
      n.push_back(std::atoi(log.c_str() + (line == std::string::npos ? 0 : line + 1)));
    }
    return n;
  }

  std::unique_ptr<Platform> platform = std::make_unique<Platform>();
  TestPresenter keys;
  std::unique_ptr<App> app = std::make_unique<App>(*platform);
  std::unique_ptr<ProfileRow[]> profiles{new ProfileRow[MAX_SPECIES]()};
};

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
  EXPECT_EQ(s.vertex[1][0], -575.0);           // halfway to the best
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
  // Already within 1 mV: one cycle still runs, then the fit is done...
  select({-500, -500.5});
  fit(0);
  EXPECT_TRUE(message_shown("[1] Best Fitting Done"));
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
  EXPECT_EQ(Single_Fit(*app, 1), kImpossibleFitError);
  EXPECT_EQ(m.curves.isim[5], 42);
  EXPECT_EQ(m.conc[0], 1);
  EXPECT_LT(Single_Fit(*app, 0), 1e-6);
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

}  // namespace
}  // namespace zan
