#include "fit/fit_result.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/fit/fit_fixture.h"

namespace zan {
namespace {

TEST(FitResultText, EachParameterAsSimulatedWithItsUnit) {
  Mechanism mech;
  mech.nchem = 2;
  mech.chem[0] = ChemicalReaction{2, 0, 3, 0, 10, 0};  // B -> C: first order
  mech.chem[1] = ChemicalReaction{1, 2, 3, 0, 10, 5};  // A + B <-> C
  const struct {
    int code;
    double vertex;
    const char* text;
  } cases[] = {
      {8 * 0 + PK_E, -487.9, "E  [ 1] = -0.487 V"},  // cut to the simulated mV
      {8 * 1 + PK_E, -0.4, "E  [ 2] =  0.000 V"},    // 0 mV, no minus zero
      {8 * 1 + PK_N, -0.7, "n  [ 2] = 0"},
      {8 * 0 + PK_KE, 12345.678, "Ke [ 1] =  1.23457e+04 cm/s"},
      {8 * 2 + PK_A, 0.4567891, "\xE0  [ 3] =  0.45679"},
      {8 * 0 + PK_N, 1.9, "n  [ 1] = 1"},
      {8 * 0 + PK_KF, 10.5, "Kf [ 1] =  1.05000e+01 1/s"},
      {8 * 1 + PK_KF, 2e3, "Kf [ 2] =  2.00000e+03 1/(mM s)"},
      {8 * 1 + PK_KB, 7, "Kb [ 2] =  7.00000e+00 1/s"},
      {8 * 4 + PK_D, 1.23456789e-5, "D  [ 5] =  1.235e-05 cm\xFD/s"},
      {8 * 19 + PK_C, 1.25, "C  [20] =       1.25 mM"},
  };
  for (const auto& c : cases) {
    FittedValue v{static_cast<int16_t>(c.code), simulated_value(c.code % 8, c.vertex)};
    EXPECT_EQ(fitted_value_text(mech, v), c.text);
  }
  EXPECT_EQ(simulated_value(PK_D, 1.23456789e-5), static_cast<double>(1.23456789e-5f));
  EXPECT_EQ(simulated_value(PK_N, -1.5), -1.0);
}

using FitEnd = test::FitFixture;

// The console's rows as text.
std::string console_text(const Console& con) {
  std::string out;
  for (int r = 1; r <= Console::kRows; ++r) out += con.row_text(r) + "\n";
  return out;
}

TEST_F(FitEnd, TheResultBlockShowsTheBestVertexAsSimulatedAndTheCounts) {
  experiment_from_simulation();  // at E = -500 mV
  select({-470.6, -530.2});
  const long before = app->simulations;
  fit(3);
  const Model& m = app->model;
  const Simplex& s = m.simplex;
  const std::string text = console_text(app->con);
  EXPECT_NE(text.find("/* Best Fit Result */"), std::string::npos) << text;
  EXPECT_NE(text.find("[3] Maximum number of cycles reached"), std::string::npos) << text;
  EXPECT_NE(text.find("Cycles: 3   Simulations: " + std::to_string(app->simulations - before)), std::string::npos)
      << text;
  // Two starting vertices, two trials a cycle (no rebuild here with one parameter or
  // a rebuild of one more), the best once more at the end.
  EXPECT_GE(app->simulations - before, 2 + 2 * 3 + 1);
  // The value shown is the one simulated: the best vertex cut to a whole millivolt.
  char e_line[64];
  std::snprintf(e_line, sizeof e_line, "E  [ 1] = %.4f V   95 %%: ", std::trunc(s.vertex[s.best][0]) / 1000.0);
  EXPECT_NE(text.find(e_line), std::string::npos) << text;
  char line[96];
  std::snprintf(line, sizeof line, "Error (1 - r): %.6G   Scale: slope=%G (A/A) intcp=%G A", s.err[s.best],
                m.scale.slope, m.scale.intcp);
  EXPECT_NE(text.find(line), std::string::npos) << text;
  // A script is not waited on: no key was asked for.
  EXPECT_EQ(text.find("press a key"), std::string::npos);
  EXPECT_EQ(keys.keys_left(), 0u);
  // The graphics screen: the measured curve (light green) and the best simulation
  // (yellow) as a fresh plot of them draws them, nothing of the trial curves, and the
  // ending message.
  EXPECT_TRUE(message_shown("[3] Maximum number of cycles reached"));
  auto probe = std::make_unique<Graphics>();
  probe->init();
  PlotScale scale = app->plot_scale;
  PlotContext pc = make_plot_context(*probe, scale, m.par, m.curves, m.scale);
  plot_curve(pc, m.curves.nexp, m.curves.iexp, 58);
  plot_curve(pc, m.par.NP, m.curves.isim, 62);
  int curve_pixels = 0;
  for (int y = 40; y < Graphics::kHeight; ++y) {  // below the messages
    for (int x = 0; x < Graphics::kWidth; ++x) {
      const uint8_t want = probe->get_pixel(x, y), got = app->gfx.get_pixel(x, y);
      if (want == 10 || want == 14 || got == 10 || got == 14) {
        ++curve_pixels;
        ASSERT_EQ(got, want) << x << "," << y;
      }
    }
  }
  EXPECT_GT(curve_pixels, 50);
}

TEST_F(FitEnd, AtATerminalTheProgramWaitsOnThePlotAndOnTheBlock) {
  experiment_from_simulation();
  select({-480, -490});
  keys.set_interactive(true);
  keys.keys("N");
  keys.line("1");
  keys.keys("ab");  // one key for the plot, one for the block
  keys.keys("z");   // the next question's
  best_fit(*app);
  EXPECT_EQ(keys.keys_left(), 1u);
  EXPECT_NE(console_text(app->con).find(" <press a key to continue>"), std::string::npos);
  EXPECT_FALSE(app->gfx.active());
}

TEST_F(FitEnd, TheFinalPlotIsSavedAsASnapshotInAScriptToo) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zan_fit_snap_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  app->con.set_snapshot_dir(dir.string());
  app->gfx.leave();  // the questions come on the text screen, as in the program
  experiment_from_simulation();
  select({-480, -490});
  fit(1);
  EXPECT_TRUE(std::filesystem::exists(dir / "screen-0001.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "screen-0002.png"));
  std::filesystem::remove_all(dir);
}

TEST_F(FitEnd, AResumedFitShowsTheVertexItResumesFrom) {
  Model& m = app->model;
  select({-480.7, -490});
  m.simplex.best = 1;
  m.simplex.err[1] = 0.00125;
  show_resumed_fit(*app, "revers.fit");
  const std::string text = console_text(app->con);
  EXPECT_NE(text.find("Resumed from [revers.fit] at its best vertex."), std::string::npos) << text;
  EXPECT_NE(text.find("Error (1 - r): 0.00125"), std::string::npos) << text;
  EXPECT_NE(text.find("E  [ 1] = -0.490 V"), std::string::npos) << text;
}

}  // namespace
}  // namespace zan
