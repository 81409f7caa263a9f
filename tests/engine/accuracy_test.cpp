// The accuracy target (AC): NI chosen by the estimated discretisation error, and the
// estimate against the true error of the curve it is stated for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "engine/accuracy.h"
#include "tests/engine/sim_fixture.h"

namespace zan {
namespace {

using test::SimFixture;

constexpr double kFaraday = 96485.332;

// Cottrell: i = n F A C sqrt(D / (pi t)), A; C in mol/cm^3.
double cottrell(double t) { return kFaraday * 0.01 * 1e-6 * std::sqrt(1e-5 / (M_PI * t)); }

// A step from 0 to -1000 mV, 500 mV past E0: the surface concentration of A is 0.
void potential_step(SimFixture& f) {
  ExperimentParameters& p = f.model.par;
  p.technique = Technique::CA;
  p.V1 = -1000;  // E1
  p.VD = 0.1f;   // T1: ten samples of 10 ms
}

std::unique_ptr<SimFixture> simulate(const std::function<void(SimFixture&)>& set, float ac, int16_t ni = 1) {
  auto f = std::make_unique<SimFixture>();
  set(*f);
  f->model.par.AC = ac;
  f->model.par.NI = ni;
  f->simulate();
  return f;
}

double measure(const SimFixture& f) { return accuracy_measure(f.model.curves, f.NP(), f.model.par); }

TEST(Accuracy, CottrellWithinTheTarget) {
  // Cottrell (Bard & Faulkner, eq. 5.2.11): the first sample, one ST after the step.
  // At the NI rule's 12 it is 1.3 % high; AC 0.1 asks for 0.1 %.
  const auto plain = simulate(potential_step, 0);
  const double first = cottrell(0.01);
  EXPECT_GT(plain->isim()[10], 1.01 * first);
  EXPECT_LT(plain->model.curves.accuracy, 0.0);  // no target, no estimate

  const auto f = simulate(potential_step, 0.1f);
  const double error = std::fabs(f->isim()[10] - first) / first;
  EXPECT_LT(error, 0.001);
  EXPECT_GT(f->model.par.NI, 100);
  EXPECT_GT(f->model.curves.accuracy, error / 2);
  EXPECT_LT(f->model.curves.accuracy, error * 2);
  // The later samples come closer still.
  for (int m = 1; m < 10; ++m) {
    const double t = (m + 1) * 0.01;
    EXPECT_NEAR(f->isim()[10 + m], cottrell(t), 0.001 * cottrell(t)) << t;
  }
}

TEST(Accuracy, TheCurveIsThatOfARunAtTheNIItStates) {
  // An AC run leaves the curve of its last run: the same bits as a run at that NI.
  const auto f = simulate([](SimFixture&) {}, 0.1f);
  const int16_t ni = f->model.par.NI;
  EXPECT_EQ(ni % 4, 0);
  EXPECT_GT(ni, 12);
  const auto at_ni = simulate([](SimFixture&) {}, 0, ni);
  ASSERT_EQ(at_ni->model.par.NI, ni);
  ASSERT_EQ(f->NP(), at_ni->NP());
  EXPECT_EQ(std::memcmp(f->isim(), at_ni->isim(), sizeof(float) * f->NP()), 0);
  EXPECT_LT(at_ni->model.curves.accuracy, 0.0);
  EXPECT_GT(f->model.curves.accuracy, 0.0);
  EXPECT_LT(f->model.curves.accuracy, 0.001);
  // AC chooses NI whatever NI a user or an earlier run left.
  const auto again = simulate([](SimFixture&) {}, 0.1f, 200);
  EXPECT_EQ(again->model.par.NI, ni);
}

// A single sweep 0.3 V either side of the peak, shorter than the default CV: the
// reference runs at NI 192 and 384 stay cheap.
void short_sweep(SimFixture& f) {
  ExperimentParameters& p = f.model.par;
  p.segments = 1;
  p.IP = -300;
  p.FP = -700;
  p.V1 = POTENTIAL_PASS;
}

TEST(Accuracy, RichardsonEstimateWithinAFactorTwoOfTheTrueError) {
  // The true error of a run: against the converged value, Richardson's extrapolation
  // m* = 2 m(384) - m(192) of two runs far on the 1/NI line (Cottrell's value for the
  // potential step).
  struct Case {
    const char* name;
    std::function<void(SimFixture&)> set;
    bool cottrell;
  };
  const Case cases[] = {
      {"reversible staircase, AM 4/4", short_sweep, false},
      {"quasi-reversible, AM 1/4",
       [](SimFixture& f) {
         short_sweep(f);
         f.model.par.AM = 1;
         f.model.mech.redox[0].Ke = 0.01;
       },
       false},
      {"EC, B -> C at 100 1/s, exact chemistry",
       [](SimFixture& f) {
         short_sweep(f);
         Mechanism& m = f.model.mech;
         m.nspecies = 3;
         m.D[2] = 1e-5f;
         m.nchem = 1;
         m.chem[0] = ChemicalReaction{2, 0, 3, 0, 100.0, 0};
         f.model.par.AP = ChemApprox::Exact;
       },
       false},
      {"sampled DC polarogram",
       [](SimFixture& f) {
         ExperimentParameters& p = f.model.par;
         p.technique = Technique::SDC;
         p.ST = 0.5;
         p.SI = 10;
         p.IP = -300;
         p.segments = 1;
         p.V1 = POTENTIAL_PASS;
         p.FP = -800;
       },
       false},
      {"potential step (Cottrell)", potential_step, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (float ac : {1.0f, 0.1f}) {
      const auto f = simulate(c.set, ac);
      double converged;
      if (c.cottrell) {
        converged = cottrell(0.01);
      } else {
        converged = 2 * measure(*simulate(c.set, 0, 384)) - measure(*simulate(c.set, 0, 192));
      }
      const double error = std::fabs(measure(*f) - converged) / converged;
      const double stated = f->model.curves.accuracy;
      EXPECT_LT(stated, ac / 100) << ac;
      EXPECT_GT(stated, error / 2) << ac << " at NI " << f->model.par.NI;
      EXPECT_LT(stated, error * 2) << ac << " at NI " << f->model.par.NI;
    }
  }
}

TEST(Accuracy, EstimateHoldsOnlyWhenAConfirmingPairAgrees) {
  struct Case {
    double error, previous, ratio;
    bool holds;
  };
  const Case cases[] = {
      {0.0008, -1, 0.5, false},                                    // the first pair alone, however small
      {0.00001, -1, 0.5, false},     {0.0008, 0.0016, 0.5, true},  // on the 1/NI line
      {0.0008, 0.0024, 0.5, true},                                 // within a factor 2 of it
      {0.0008, 0.0004, 0.5, false},                                // a factor 4 below it
      {0.0008, 0.0040, 0.5, false},                                // a first pair before the 1/NI line
      {0.0012, 0.0024, 0.5, false},                                // above the target
      {0.00001, 0.00008, 0.5, true},                               // both far below the target
      {0.00001, 0.0005, 0.5, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(estimate_holds(c.error, 0.001, c.previous, c.ratio), c.holds) << c.error << " " << c.previous;
  }
  // m(NI) = m* + C / NI with m* = 1 and C = 1 (m(10) = 1.1): the error of m(20) is
  // 0.05, that of m(30) 1/30.
  EXPECT_NEAR(richardson_error(1.1, 10, 1.05, 20), 0.05 / 1.05, 1e-12);
  EXPECT_NEAR(richardson_error(1.1, 10, 1 + 1.0 / 30, 30), (1.0 / 30) / (1 + 1.0 / 30), 1e-12);
  EXPECT_EQ(richardson_error(0, 10, 0, 20), 0.0);
}

// Esc ends a run of the target wherever it comes, in its first run or a finer one:
// no run follows the stop, and the run reports itself stopped.
TEST(Accuracy, AStopEndsTheWholeSequenceOfRuns) {
  class StopAt : public RunObserver {
   public:
    explicit StopAt(int poll) : stop_at_(poll) {}
    bool stop_requested() override { return ++polls == stop_at_; }
    int polls = 0;

   private:
    int stop_at_;
  };
  // The default CV stores 1001 points, one poll each: 100 lies in the first run (NI
  // 12), 1500 in the second (NI 24).
  for (int at : {100, 1500}) {
    SimFixture f;
    f.model.par.AC = 0.1f;
    f.model.par.NP = count_points_rounding_times(f.model.par);
    StopAt observer(at);
    f.prepare();
    f.run.observer = &observer;
    EXPECT_EQ(do_simul(f.run), RunOutcome::Stopped) << at;
    EXPECT_EQ(observer.polls, at);
    EXPECT_EQ(f.model.par.NI, at < 1001 ? 12 : 24) << at;
  }
}

}  // namespace
}  // namespace zan
