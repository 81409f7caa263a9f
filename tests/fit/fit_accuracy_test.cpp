// A fit under an accuracy target states the discretisation error of its curve in the
// result block; without a target the block is as it always was.
#include <gtest/gtest.h>

#include <string>

#include "fit/fit_result.h"
#include "fit/simplex.h"
#include "fit/starting_simplex.h"
#include "tests/fit/fit_fixture.h"

namespace zan {
namespace {

class FitAccuracy : public test::FitFixture {
 protected:
  // E of couple 1 fitted from -480 mV, a few cycles.
  FitResult fit_e() {
    Model& m = app->model;
    m.opt.count = 1;
    m.opt.codes[0] = PK_E;
    m.opt.steps[0] = 20;
    m.simplex.vertex[0][0] = -480;
    build_starting_simplex(m.opt, m.simplex);
    return run_fit(*app, 5, nullptr);
  }

  std::string screen() {
    std::string text;
    for (int row = 1; row <= Console::kRows; ++row) text += app->con.row_text(row) + "\n";
    return text;
  }
};

TEST_F(FitAccuracy, TheResultStatesTheErrorOnlyUnderATarget) {
  experiment_from_simulation();
  const FitResult plain = fit_e();
  EXPECT_EQ(plain.accuracy, "");
  print_fit_result(app->con, app->model.mech, plain, false);
  EXPECT_EQ(screen().find("discretisation"), std::string::npos);

  app->model.par.AC = 1;
  const FitResult r = fit_e();
  const std::string note = "discretisation error about ";
  ASSERT_EQ(r.accuracy.substr(0, note.size()), note);
  EXPECT_NE(r.accuracy.find(" % (NI " + std::to_string(app->model.par.NI) + ")"), std::string::npos) << r.accuracy;
  print_fit_result(app->con, app->model.mech, r, false);
  EXPECT_NE(screen().find(r.accuracy), std::string::npos) << screen();
}

}  // namespace
}  // namespace zan
