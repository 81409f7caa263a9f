// Verdicts on fits that should not be trusted, on fixtures made like two real cases:
// a measured fragment of one sweep, 8 mV wide, far from any wave of the mechanism
// (the fit throws E out of the window and scales a vanishing current up by many
// decades), and a curve with two waves fitted with one couple. A sound fit has none.
#include "fit/fit_verdicts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fit/fit_uncertainty.h"
#include "tests/fit/fit_fixture.h"

namespace zan {
namespace {

class Verdicts : public test::FitFixture {
 protected:
  // E and Ke of couple 1 from E (mV) and Ke, fitted to convergence.
  FitResult fit_e_ke(double e, double ke) {
    Model& m = app->model;
    m.opt.count = 2;
    m.opt.codes[0] = PK_E;
    m.opt.codes[1] = PK_KE;
    m.opt.steps[0] = 30;
    m.opt.steps[1] = 0.2 * ke;
    m.simplex.vertex[0][0] = e;
    m.simplex.vertex[0][1] = ke;
    build_starting_simplex(m.opt, m.simplex);
    return run_fit(*app, 0, nullptr);
  }

  static bool has(const std::vector<std::string>& v, const std::string& part) {
    for (const std::string& s : v)
      if (s.find(part) != std::string::npos) return true;
    return false;
  }

  static std::string all(const std::vector<std::string>& v) {
    std::string out;
    for (const std::string& s : v) out += s + "\n";
    return out;
  }
};

TEST_F(Verdicts, AFragmentOfOneSweepFarFromTheWave) {
  // 0.889 V up to 0.897 V and back to 0.890 V in 1 mV steps at 1.2 mV/s, a current of
  // a few tenths of a microampere drifting with the potential: what an instrument
  // records of a short scan where nothing reacts. The couple's wave lies at -0.5 V.
  Model& m = app->model;
  m.par.IP = 889;
  m.par.V1 = 897;
  m.par.FP = 890;
  m.par.SI = 1;
  m.par.SR = 0.00123456;
  m.par.ST = m.par.SI / 1000.0 / m.par.SR;
  m.par.NP = count_points_rounding_times(m.par);
  experiment_from_simulation();
  ASSERT_EQ(m.curves.nexp, 16);
  for (int j = 0; j < m.curves.nexp; ++j) m.curves.iexp[j] = static_cast<float>(-3.4e-7 - 4e-9 * j);
  add_noise(4, 0.005);
  const FitResult r = fit_e_ke(-500, 1e4);
  ASSERT_FALSE(r.verdicts.empty());
  EXPECT_TRUE(has(r.verdicts, "V is outside the potentials of the fit ranges (0.889 .. 0.897 V)"))
      << all(r.verdicts);
  EXPECT_TRUE(has(r.verdicts, "times too small at the measurement's scale; concentration, area or n are off."))
      << all(r.verdicts);
  EXPECT_TRUE(has(r.verdicts, " A: the simulated current is ")) << all(r.verdicts);
  // The verdicts come with the result: on the console and at the end of the log.
  print_fit_result(app->con, m.mech, r, false);
  std::string text;
  for (int row = 1; row <= Console::kRows; ++row) text += app->con.row_text(row) + "\n";
  EXPECT_NE(text.find("Verdict: E  [ 1] = "), std::string::npos) << text;
}

TEST_F(Verdicts, TwoWavesFittedWithOneCouple) {
  // Waves at -200 and -800 mV (the second at 0.6 of the first), one couple fitted.
  Model& m = app->model;
  m.mech.redox[0].E = -200;
  experiment_from_simulation();
  std::vector<float> first(m.curves.iexp, m.curves.iexp + m.par.NP);
  m.mech.redox[0].E = -800;
  experiment_from_simulation();
  for (int j = 0; j < m.par.NP; ++j) m.curves.iexp[j] = first[static_cast<size_t>(j)] + 0.6f * m.curves.iexp[j];
  add_noise(2, 0.01);
  m.mech.redox[0].E = -500;
  const FitResult r = fit_e_ke(-450, 1);
  EXPECT_TRUE(has(r.verdicts, "is above 0.01: the mechanism does not describe the curve.")) << all(r.verdicts);
  EXPECT_TRUE(has(r.verdicts, "The residuals run in long stretches of one sign (runs test z = "))
      << all(r.verdicts);
  EXPECT_FALSE(has(r.verdicts, "outside the potentials")) << all(r.verdicts);
}

TEST_F(Verdicts, ASoundFitHasNone) {
  app->model.mech.redox[0].Ke = 0.01;
  experiment_from_simulation();
  add_noise(6, 0.01);
  const FitResult r = fit_e_ke(-480, 0.03);
  EXPECT_TRUE(r.verdicts.empty()) << all(r.verdicts);
  char* buf = nullptr;
  size_t size = 0;
  std::FILE* log = open_memstream(&buf, &size);
  write_verdicts(r.verdicts, log);
  std::fclose(log);
  EXPECT_EQ(std::string(buf, size), "Verdict: no fault found.\r\n\r\n");
  std::free(buf);
}

TEST_F(Verdicts, ACycleLimitAScaleAgainstTheCurrentAndAnAlphaAtItsEdge) {
  // The verdicts of a result as such: stopped by its cycle limit, a negative slope,
  // alpha pushed to 0.99.
  FitResult r;
  r.ending = "[3] Maximum number of cycles reached";
  r.values = {{ParamCode(PK_A), 0.99}};
  CurveResult c;
  c.error = 0.001;
  c.slope = -2;
  r.curves = {c};
  const std::vector<std::string> v = fit_verdicts(app->model, nullptr, r);
  ASSERT_EQ(v.size(), 3u) << all(v);
  EXPECT_EQ(
      v[0],
      "The fit reached its cycle limit before it converged: its values and intervals are not those of a minimum.");
  EXPECT_EQ(v[1], "slope = -2 (measured per simulated A): the simulated current runs against the measured one.");
  EXPECT_EQ(
      v[2],
      "\xE0  [ 1] = 0.990, the fit takes 0 < \xE0 < 1: the fit pushed it to the edge, where no minimum lies.");
}

}  // namespace
}  // namespace zan
