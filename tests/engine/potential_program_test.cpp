// Holds, ohmic drop and double-layer charging, the countdown of a timed hold,
// simulations side by side, and the observer's stop request.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "engine/init_simul.h"
#include "engine/potential_program.h"
#include "engine/step_routines.h"
#include "platform/graphics.h"
#include "platform/presenter.h"
#include "plot/plot.h"
#include "plot/plot_observer.h"
#include "tests/engine/sim_fixture.h"

namespace zan {
namespace {

using test::SimFixture;

// The same curve bit for bit, over a programme of many points that carries a current:
// two empty or silent runs are no evidence. Names the first point that differs.
testing::AssertionResult same_curve(const SimFixture& a, const SimFixture& b) {
  if (a.NP() != b.NP()) return testing::AssertionFailure() << "NP " << a.NP() << " and " << b.NP();
  if (a.NP() < 100) return testing::AssertionFailure() << "a programme of only " << a.NP() << " points";
  bool current = false;
  for (int k = 0; k < a.NP(); ++k) {
    if (std::memcmp(&a.isim()[k], &b.isim()[k], sizeof(float)) != 0 || a.epot()[k] != b.epot()[k]) {
      return testing::AssertionFailure() << "point " << k << ": " << a.isim()[k] << " A at " << a.epot()[k]
                                         << " mV, and " << b.isim()[k] << " A at " << b.epot()[k] << " mV";
    }
    current = current || a.isim()[k] != 0;
  }
  if (!current) return testing::AssertionFailure() << "no current anywhere in either curve";
  return testing::AssertionSuccess();
}

TEST(IrCorrection, ResistanceEnteredInSimulationModeIsNone) {
  SimFixture none, entered;
  none.model.mode = entered.model.mode = FileKind::Mechanism;  // no plot context: nothing drawn
  entered.model.par.IR = IrMode::ResistanceEntered;
  entered.model.par.RU = 5000.0f;
  none.simulate();
  entered.simulate();
  EXPECT_TRUE(same_curve(none, entered));
}

TEST(IrCorrection, BestFitTakesTheOhmicDropOfTheMeasuredCurrent) {
  // 1 uA through 10 kOhm shifts the electrode 10 mV positive of the programme: the
  // same curve as a formal potential 10 mV more negative.
  SimFixture fit, shifted;
  fit.model.par.IR = IrMode::ResistanceEntered;
  fit.model.par.RU = 1e7f;
  fit.model.curves.nexp = 1001;
  for (float& v : fit.model.curves.iexp) v = 1e-6f;
  shifted.model.mech.redox[0].E = -510;
  SimFixture plain;
  fit.simulate();
  shifted.simulate();
  plain.simulate();
  // (The holds at IP before the sweep take no measured current; far from E that
  // changes nothing visible.)
  double largest_gap = 0, shift_effect = 0;
  for (int k = 0; k < fit.NP(); ++k) {
    largest_gap = std::max(largest_gap, std::fabs(double(fit.isim()[k]) - shifted.isim()[k]));
    shift_effect = std::max(shift_effect, std::fabs(double(plain.isim()[k]) - shifted.isim()[k]));
  }
  EXPECT_LT(largest_gap, 1e-12);
  EXPECT_GT(shift_effect, 1e-7);

  // Past the measured curve there is no measured current.
  fit.model.curves.nexp = 10;
  EXPECT_EQ(measured_current(9, fit.run), double(1e-6f));
  EXPECT_EQ(measured_current(10, fit.run), 0.0);
  EXPECT_EQ(measured_current(MAX_POINTS + 1, fit.run), 0.0);
}

// A mechanism whose couple has nothing to convert: the current is the double-layer
// charging current alone. RU 5 ohm, DL 1 mF: time constant 5 ms.
void charging_only(SimFixture& f) {
  f.model.mode = FileKind::Mechanism;  // a best-fit run would start from the measurement
  Mechanism& m = f.model.mech;
  m.nspecies = 3;
  m.D[2] = 1e-5f;
  f.model.conc[0] = 0;
  f.model.conc[2] = 1;
  f.model.par.IR = IrMode::DoubleLayer;
  f.model.par.RU = 5000.0f;
  f.model.par.DL = 1e-3f;
}

// Every change dE of the electrode potential adds -dE / RU to the charging current,
// which then decays by exp(-dt / (RU DL)) per time step. steps(p) is the number of
// time steps of point p's hold; extra(p) the time steps held after it.
template <class Steps, class Extra>
void expect_charging(const SimFixture& f, Steps steps, Extra extra) {
  const ExperimentParameters& p = f.model.par;
  const double decay = std::exp(-f.state.dt / ((p.RU / 1000.0) * p.DL));
  double icharge = 0;
  int eprev = p.IP;
  for (int k = 0; k < f.NP(); ++k) {
    icharge -= (f.epot()[k] - eprev) / double(p.RU);
    eprev = f.epot()[k];
    icharge *= std::pow(decay, steps(k));
    ASSERT_NEAR(f.isim()[k], icharge, 1e-5 * std::fabs(icharge) + 1e-12) << "point " << k;
    icharge *= std::pow(decay, extra(k));
  }
}

TEST(DoubleLayer, ChargedOncePerPotentialChange) {
  {
    SimFixture f;  // CV 4/4 with a vertex delay of one 0.1 s chunk at V1
    charging_only(f);
    f.model.par.VD = 0.05f;
    f.simulate();
    const int ni = f.model.par.NI;
    expect_charging(
        f, [&](int) { return ni; }, [&](int k) { return k == 500 ? 120 : 0; });
  }
  {
    SimFixture f;  // CV All: four points per step, one potential change
    charging_only(f);
    f.model.par.AM = AM_ALL;
    f.model.par.V1 = -500;
    f.simulate();
    const int ni4 = f.state.NI4;
    expect_charging(
        f, [&](int) { return ni4; }, [](int) { return 0; });
  }
  {
    SimFixture f;  // SWV over two legs: pulses on both sides of the staircase
    charging_only(f);
    f.model.par.technique = Technique::SWV;
    f.model.par.ST = 1.0 / 60;
    f.model.par.V1 = -100;
    f.simulate();
    f.model.par.NP = static_cast<int16_t>(f.NP() - 1);  // the last counted entry is not a point
    const int ni = f.model.par.NI;
    expect_charging(
        f, [&](int k) { return k == 0 ? ni : ni / 2; }, [](int) { return 0; });
  }
  {
    SimFixture f;  // SWV, two cycles: the second starts with the jump back to IP
    charging_only(f);
    f.model.par.technique = Technique::SWV;
    f.model.par.ST = 1.0 / 60;
    f.model.par.segments = 1;
    f.model.par.FP = -100;
    f.model.par.NC = 2;
    f.model.par.SC = 1;
    f.simulate();
    const int cycle = 3 + 2 * 50;
    ASSERT_EQ(f.NP(), 2 * cycle);
    ASSERT_EQ(f.epot()[cycle - 1], -70);  // the last pulse of the first cycle
    ASSERT_EQ(f.epot()[cycle], 0);
    const int ni = f.model.par.NI;
    expect_charging(
        f, [&](int k) { return k % cycle == 0 ? ni : ni / 2; }, [](int) { return 0; });
  }
}

TEST(DoubleLayer, NegativeStepGivesPositiveCurrent) {
  SimFixture f;
  charging_only(f);
  f.simulate();
  EXPECT_GT(f.isim()[1], 0.0f);    // going down
  EXPECT_LT(f.isim()[600], 0.0f);  // coming back up
}

// Records the text field of the countdown after every change of the screen.
class FieldRecorder : public Presenter {
 public:
  explicit FieldRecorder(const Graphics& g) : g_(g) {}
  bool key_waiting() override { return false; }
  int next_key() override { return kEndOfInput; }
  void on_graphics_changed() override { frames.push_back(field(g_)); }
  static std::vector<uint8_t> field(const Graphics& g) {
    std::vector<uint8_t> px;
    for (int y = 0; y <= 8; ++y) {
      for (int x = 480; x <= 608; ++x) px.push_back(g.get_pixel(x, y));
    }
    return px;
  }
  std::vector<std::vector<uint8_t>> frames;

 private:
  const Graphics& g_;
};

std::vector<uint8_t> rendered(const char* text) {
  Graphics g;
  g.out_text_xy(480, 0, text);
  return FieldRecorder::field(g);
}

struct Countdown {
  SimFixture f;
  Graphics gfx;
  FieldRecorder recorder{gfx};
  PlotScale scale;
  PlotContext pc;
  PlotObserver watch{&pc};
  SimRun* run = nullptr;
  Countdown() {
    gfx.set_presenter(&recorder);
    pc = f.plot_on(gfx, scale);
    run = &f.set_up();
    run->observer = &watch;
  }
};

TEST(DoWait, CountsDownInTenthsOfASecond) {
  Countdown c;
  ASSERT_EQ(c.f.model.par.NI, 12);
  do_wait(1.0f, -300, *c.run);
  // One blanking bar and one text per update, then the bar that removes the message.
  ASSERT_EQ(c.recorder.frames.size(), 21u);
  for (int k = 0; k < 10; ++k) {
    char text[32];
    std::snprintf(text, sizeof text, "Waiting ... %4.1f", 1.0 - 0.1 * k);
    EXPECT_EQ(c.recorder.frames[2 * k + 1], rendered(text)) << text;
  }
  EXPECT_EQ(c.recorder.frames.back(), rendered(""));

  // Ten chunks of 120 time steps: the same profiles as one hold of 1200 steps.
  SimFixture held;
  hold_potential(1200, -300, held.set_up());
  for (int k = 0; k <= c.f.state.NS; ++k) {
    ASSERT_EQ(c.f.state.profiles[0][k], held.state.profiles[0][k]) << k;
    ASSERT_EQ(c.f.state.profiles[1][k], held.state.profiles[1][k]) << k;
  }
}

// Records, after every change of the screen, a window a little larger than the
// countdown's field, so that a bar reaching past its corners shows.
class WindowRecorder : public Presenter {
 public:
  static constexpr int kLeft = 470, kRight = 620, kBottom = 12;
  explicit WindowRecorder(const Graphics& g) : g_(g) {}
  bool key_waiting() override { return false; }
  int next_key() override { return kEndOfInput; }
  void on_graphics_changed() override {
    std::vector<uint8_t> px;
    for (int y = 0; y <= kBottom; ++y) {
      for (int x = kLeft; x <= kRight; ++x) px.push_back(g_.get_pixel(x, y));
    }
    frames.push_back(px);
  }
  // Whether frame f is `inside` exactly within (left, 0)-(right, bottom) and `outside`
  // everywhere else in the window.
  bool filled(size_t f, int left, int right, int bottom, uint8_t inside, uint8_t outside) const {
    const std::vector<uint8_t>& px = frames[f];
    for (int y = 0; y <= kBottom; ++y) {
      for (int x = kLeft; x <= kRight; ++x) {
        const bool in = x >= left && x <= right && y <= bottom;
        if (px[(y * (kRight - kLeft + 1)) + x - kLeft] != (in ? inside : outside)) return false;
      }
    }
    return true;
  }
  std::vector<std::vector<uint8_t>> frames;

 private:
  const Graphics& g_;
};

TEST(DoWait, BlanksTheNumberFieldAndThenTheWholeMessage) {
  SimFixture f;
  Graphics gfx;
  WindowRecorder recorder(gfx);
  PlotScale scale;
  PlotContext pc = f.plot_on(gfx, scale);
  PlotObserver watch(&pc);
  SimRun& run = f.set_up();
  run.observer = &watch;
  gfx.set_fill_style(FillPattern::Solid, 5);  // a painted background shows every bar
  gfx.bar(0, 0, 639, 20);
  gfx.set_presenter(&recorder);
  do_wait(0.2f, -300, run);
  ASSERT_EQ(recorder.frames.size(), 5u);  // two updates of bar and text, the last bar
  // The empty fill pattern blanks to the background: the number field (576, 0)-(608, 8)
  // on the first update, with the rest of the window still painted.
  EXPECT_TRUE(recorder.filled(0, 576, 608, 8, 0, 5));
  // The last bar removes the whole message, (480, 0)-(608, 8), and nothing more.
  EXPECT_TRUE(recorder.filled(4, 480, 608, 8, 0, 5));
}

TEST(DoWait, LongTimeStepsStillAdvance) {
  // dt = 0.25 s rounds 0.1 s to no time step: each update holds one step instead.
  Countdown c;
  c.f.model.par.technique = Technique::CA;
  c.f.model.par.NI = 4;
  c.f.model.par.ST = 1.0;
  c.f.set_up().observer = &c.watch;
  ASSERT_DOUBLE_EQ(c.f.state.dt, 0.25);
  c.recorder.frames.clear();
  do_wait(1.0f, -300, *c.run);
  EXPECT_EQ(c.recorder.frames.size(), 9u);  // four updates
  EXPECT_EQ(c.recorder.frames[1], rendered("Waiting ...  1.0"));
  EXPECT_EQ(c.recorder.frames[3], rendered("Waiting ...  0.8"));
}

TEST(DoWait, WithoutAPlotItOnlyHolds) {
  SimFixture f;
  do_wait(0.5f, -700, f.set_up());
  EXPECT_EQ(f.state.eprev, -700);
  EXPECT_LT(f.state.profiles[0][0], 0.5);
}

TEST(LivePlot, StepByStepRunEqualsTheBestFitRun) {
  // Simulation mode walks each leg one step at a time and draws after each; best fit
  // hands the whole leg to the step routine. The curves are the same.
  for (Technique t : {Technique::CV, Technique::SWV, Technique::SDC, Technique::CA}) {
    SimFixture live, fit;
    for (SimFixture* f : {&live, &fit}) {
      f->model.par.technique = t;
      f->model.par.VD = t == Technique::CA ? 1.0f : TIME_PASS;
      if (t == Technique::SWV) f->model.par.ST = 1.0 / 60;
    }
    live.model.mode = FileKind::Mechanism;
    Graphics gfx;
    PlotScale scale;
    PlotContext pc = live.plot_on(gfx, scale);
    live.model.par.NP = count_points_rounding_times(live.model.par);
    PlotObserver watch(&pc);
    live.prepare().observer = &watch;
    do_simul(live.run);
    fit.simulate();
    ASSERT_EQ(live.NP(), fit.NP());
    EXPECT_TRUE(same_curve(live, fit)) << int(t);
  }
}

// Eight different experiments: every technique, chemistry of first and second order,
// a slow couple, double-layer charging, conditioning and a vertex delay.
void set_up_experiment(int which, SimFixture& f) {
  ExperimentParameters& p = f.model.par;
  Mechanism& m = f.model.mech;
  switch (which) {
    case 0: break;  // the reversible CV
    case 1: test::catalytic_square_wave(f); break;
    case 2:
      m.redox[0].Ke = 0.01;
      p.AM = AM_ALL;
      p.V1 = -500;
      break;  // 2004 points
    case 3:   // EC: B -> C at 10 1/s, two cycles
      m.nspecies = 3;
      m.D[2] = 1e-5f;
      m.nchem = 1;
      m.chem[0] = ChemicalReaction{2, 0, 3, 0, 10.0, 0};
      p.NC = 2;
      break;
    case 4:  // 2 B -> A, second order, with an exact chemistry step
      m.nchem = 1;
      m.chem[0] = ChemicalReaction{2, 2, 1, 0, 50.0, 0};
      p.AP = ChemApprox::Exact;
      break;
    case 5:
      p.technique = Technique::CA;
      p.VD = 1.0f;
      break;
    case 6: p.technique = Technique::SDC; break;
    case 7:
      p.IR = IrMode::DoubleLayer;
      p.RU = 500.0f;
      p.DL = 2e-5f;
      p.CP = 100;
      p.CT = 0.2f;
      p.VD = 0.1f;
      break;
  }
}

TEST(Reentrancy, EightSimulationsInThreadsMatchTheirSerialRuns) {
  constexpr int kRuns = 8;
  std::vector<std::unique_ptr<SimFixture>> serial, threaded;
  for (int k = 0; k < kRuns; ++k) {
    serial.push_back(std::make_unique<SimFixture>());
    threaded.push_back(std::make_unique<SimFixture>());
    set_up_experiment(k, *serial[k]);
    set_up_experiment(k, *threaded[k]);
    serial[k]->simulate();
  }
  std::vector<std::thread> threads;
  for (int k = 0; k < kRuns; ++k) threads.emplace_back([&, k] { threaded[k]->simulate(); });
  for (std::thread& t : threads) t.join();
  for (int k = 0; k < kRuns; ++k) {
    SCOPED_TRACE(k);
    const SimFixture& s = *serial[k];
    const SimFixture& t = *threaded[k];
    ASSERT_EQ(t.NP(), s.NP());
    ASSERT_GT(s.NP(), 100);
    // Every experiment fits the curve arrays, as a run the program starts must: a
    // programme of more points than they hold is refused before it runs.
    ASSERT_LE(s.NP(), MAX_POINTS);
    EXPECT_EQ(0, std::memcmp(t.isim(), s.isim(), sizeof(float) * s.NP()));
    EXPECT_EQ(0, std::memcmp(t.epot(), s.epot(), sizeof(int16_t) * s.NP()));
    // The runs differ from each other: each thread had its own experiment to do.
    if (k > 0) {
      EXPECT_NE(0, std::memcmp(s.isim(), serial[0]->isim(), sizeof(float) * 100));
    }
  }
}

// The holds of a step at one potential (the quarters of a ramp) share the electrode's
// rates; a run on a state that ran another mechanism must not take that run's rates
// for its first hold, though both end and start at 0 mV.
TEST(HoldRates, ARunAfterAnotherMechanismGetsTheCurveOfAFreshState) {
  struct Case {
    const char* what;
    void (*change)(Mechanism&);
  };
  const Case cases[] = {
      {"E of the couple", [](Mechanism& m) { m.redox[0].E = -400; }},
      {"slow exchange", [](Mechanism& m) { m.redox[0].Ke = 1e-3; }},
      {"two electrons", [](Mechanism& m) { m.redox[0].n = 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto reused = std::make_unique<SimFixture>();
    auto fresh = std::make_unique<SimFixture>();
    reused->model.par.AM = fresh->model.par.AM = AM_RAMP;
    reused->simulate();
    const std::vector<float> before(reused->isim(), reused->isim() + reused->NP());
    c.change(reused->model.mech);
    c.change(fresh->model.mech);
    reused->simulate();
    fresh->simulate();
    ASSERT_EQ(reused->NP(), fresh->NP());
    EXPECT_EQ(0, std::memcmp(reused->isim(), fresh->isim(), sizeof(float) * fresh->NP()));
    EXPECT_NE(0, std::memcmp(before.data(), fresh->isim(), sizeof(float) * fresh->NP()));
  }
}

// An observer that asks the run to stop once it has seen `after` polls.
struct StopAfter : RunObserver {
  explicit StopAfter(long n) : after(n) {}
  bool stop_requested() override { return ++polls > after; }
  long after;
  long polls = 0;
};

TEST(StopPoll, IsAskedOncePerStoredPoint) {
  // The default CV stores 1001 points over 12 012 time steps and has no timed hold.
  SimFixture f;
  StopAfter never(1 << 30);
  f.model.par.NP = count_points_rounding_times(f.model.par);
  f.prepare().observer = &never;
  EXPECT_EQ(do_simul(f.run), RunOutcome::Complete);
  EXPECT_EQ(never.polls, 1001);
}

TEST(StopPoll, StoppedRunKeepsItsPointsAndClearsTheRest) {
  for (bool live : {false, true}) {
    SCOPED_TRACE(live ? "simulation mode" : "best fit");
    SimFixture whole, stopped;
    for (SimFixture* f : {&whole, &stopped}) {
      if (live) f->model.mode = FileKind::Mechanism;
      f->model.par.NP = count_points_rounding_times(f->model.par);
    }
    whole.simulate();
    StopAfter stop(300);
    stopped.prepare().observer = &stop;
    EXPECT_EQ(do_simul(stopped.run), RunOutcome::Stopped);
    EXPECT_EQ(stop.polls, 301);  // the 301st point was stored, then the run ended
    EXPECT_EQ(0, std::memcmp(stopped.isim(), whole.isim(), sizeof(float) * 301));
    EXPECT_EQ(0, std::memcmp(stopped.epot(), whole.epot(), sizeof(int16_t) * 301));
    for (int k = 301; k < stopped.NP(); ++k) {
      ASSERT_EQ(stopped.isim()[k], 0.0f) << k;
      ASSERT_EQ(stopped.epot()[k], whole.epot()[300]) << k;
    }
  }
}

TEST(StopPoll, AHoldIsStoppedBetweenItsCountdownUpdates) {
  // A conditioning hold of 100 s before the scan: stopped after its third update, with
  // no point stored.
  SimFixture f;
  f.model.par.CP = 0;
  f.model.par.CT = 100.0f;
  f.model.par.NP = count_points_rounding_times(f.model.par);
  StopAfter stop(2);
  f.prepare().observer = &stop;
  EXPECT_EQ(do_simul(f.run), RunOutcome::Stopped);
  EXPECT_EQ(stop.polls, 3);
  for (int k = 0; k < f.NP(); ++k) ASSERT_EQ(f.isim()[k], 0.0f) << k;
}

}  // namespace
}  // namespace zan
