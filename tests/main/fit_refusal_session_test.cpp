// Fits refused before their first simulation, and a resumed fit whose selection
// changed, in whole headless sessions.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "files/fit_file.h"
#include "model/model.h"
#include "tests/session_fixture.h"

namespace zan {
namespace {

class FitRefusalSession : public SessionTest {
 protected:
  /// revers.sim (1001 points, 0 to -1 V and back) and revers.fit after one cycle of a
  /// fit of E from -0.45 V.
  void make_fit_file() {
    ASSERT_EQ(zan("revers.mec", "ex\nRUN\n Y N"), 0) << out;
    ASSERT_EQ(zan("revers.sim", "Yo e 1 -0.45\nex\nRUN\nN1\nNY"), 0) << out;
  }
  std::unique_ptr<Model> read_fit() {
    auto m = std::make_unique<Model>();
    get_fit(*m, (dir / "revers.fit").string());
    return m;
  }
  bool shown(const std::string& text) const { return out.find(text) != std::string::npos; }
};

TEST_F(FitRefusalSession, CurvesThatDoNotPairUpPointByPoint) {
  make_fit_file();
  // 1 mV steps make 2001 points of the 1001 measured ones; Esc gives the fit up.
  ASSERT_EQ(zan("revers.sim", "NYo e 1 -0.45\nex\nSI 1\nRUN\n\x1bNN"), 0) << out;
  EXPECT_TRUE(
      shown("Cannot fit: the simulation has 2001 points and the measured curve 1001.\n"
            "Press Esc to give up the fit, any other key to change the set-up."))
      << out;
  EXPECT_FALSE(shown("Do you want a log file"));
  // The same count, every potential 100 mV higher: the first point is named. Another
  // key returns to the set-up, where the programme is put right and the fit runs.
  ASSERT_EQ(zan("revers.sim",
                "NYo e 1 -0.45\nex\nIP 0.1\nV1 -0.9\nFP 0.1\nRUN\n ex\nIP 0\nV1 -1\nFP 0\nRUN\n"
                "N1\nNN"),
            0)
      << out;
  EXPECT_TRUE(shown("Cannot fit: point 1 is at 100 mV simulated and at 0 mV measured.")) << out;
  EXPECT_TRUE(shown("Maximum number of cycles in fit (0 for infinite): 1")) << out;
}

TEST_F(FitRefusalSession, FitFilesThatCannotBeResumed) {
  make_fit_file();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::function<void(Model&)> change;
    const char* message;
  } cases[] = {
      {[](Model& m) { m.opt.codes[0] = 8 * 0 + PK_KF; },
       "Cannot fit: Kf of reaction 1 is selected; the mechanism has no reaction 1."},
      {[](Model& m) { m.opt.codes[0] = 8 * 1 + PK_E; },
       "Cannot fit: E of couple 2 is selected; the mechanism has no couple 2."},
      {[nan](Model& m) { m.simplex.vertex[1][0] = nan; },
       "Cannot fit: vertex 2 holds nan for E of couple 1: out of range."},
      {[](Model& m) { m.simplex.vertex[0][0] = 1e308; },
       "Cannot fit: vertex 1 holds 1e+308 for E of couple 1: out of range."},
      {[](Model& m) { m.ranges.lo[0] = m.ranges.hi[0] = 5; },
       "Cannot fit: the optimisation ranges cover fewer than two points."},
  };
  const std::string fit = read(dir / "revers.fit");
  for (const Case& c : cases) {
    write(dir / "revers.fit", fit);
    auto m = read_fit();
    c.change(*m);
    put_fit(*m, (dir / "revers.fit").string());
    ASSERT_EQ(zan("revers.fit", "ex\nRUN\n\x1bNN"), 0) << out;
    EXPECT_TRUE(shown(c.message)) << c.message << "\n" << out;
    EXPECT_FALSE(shown("Do you want a log file")) << c.message;
  }
}

TEST_F(FitRefusalSession, ResumedFitWithOneMoreParameterStartsFromARebuiltSimplex) {
  make_fit_file();
  auto before = read_fit();
  const double best_e = before->simplex.vertex[before->simplex.best][0];
  // Ke selected at 5000 cm/s on top of the resumed E; one cycle, the fit file saved.
  ASSERT_EQ(zan("revers.fit", "o ke 1 5000\nex\nRUN\nN1\nNY"), 0) << out;
  auto after = read_fit();
  ASSERT_EQ(after->opt.count, 2);
  // Three vertices around (best E, 5000): every one holds a Ke near 5000, none the 0
  // the stored rows held in the new column; E stays within a step of the resumed best.
  for (int i = 0; i <= 2; ++i) {
    EXPECT_GT(after->simplex.vertex[i][1], 2500) << i;
    EXPECT_LT(after->simplex.vertex[i][1], 8000) << i;
    EXPECT_NEAR(after->simplex.vertex[i][0], best_e, 60) << i;
    EXPECT_TRUE(std::isfinite(after->simplex.err[i])) << i;
  }
}

}  // namespace
}  // namespace zan
