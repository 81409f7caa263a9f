// A fit on a real one-couple mechanism: CVs of A + e <=> B (E -500 mV, reversible
// unless changed), short ones of 10 mV steps unless changed, the experimental curve
// made by the engine itself.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/app.h"
#include "engine/simulation.h"
#include "fit/simplex.h"
#include "fit/single_fit.h"
#include "fit/starting_simplex.h"
#include "platform/platform.h"
#include "platform/test_presenter.h"
#include "tests/one_couple.h"

namespace zan::test {

class FitFixture : public testing::Test {
 protected:
  FitFixture() {
    platform->attach(&keys);
    Model& m = app->model;
    one_couple(m);
    // A short scan keeps each simulation cheap: 0 to -1000 mV and back in 10 mV steps.
    m.par.SI = 10;
    m.par.NP = count_points_rounding_times(m.par);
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
    app->simulate(copy.get(), &pc);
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
    double err = single_fit(*app, 0);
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
      s.err[i] = single_fit(*app, i);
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

  /// "[c] text", as the fit writes its messages.
  static std::string cycle_message(int c, const char* text) {
    char m[80];
    std::snprintf(m, sizeof m, "[%d] %s", c, text);
    return m;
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

  /// Adds Gaussian noise of standard deviation fraction x the largest experimental
  /// current, from a fixed seed (Box-Muller over a Mersenne twister, the same on every
  /// standard library).
  void add_noise(unsigned seed, double fraction) {
    CurveBuffers& c = app->model.curves;
    double peak = 0;
    for (int j = 0; j < c.nexp; ++j) peak = std::max(peak, std::fabs(double(c.iexp[j])));
    std::mt19937 gen(seed);
    auto uniform = [&gen]() { return (static_cast<double>(gen()) + 0.5) / 4294967296.0; };
    for (int j = 0; j < c.nexp; ++j) {
      const double g = std::sqrt(-2 * std::log(uniform())) * std::cos(2 * M_PI * uniform());
      c.iexp[j] = static_cast<float>(c.iexp[j] + fraction * peak * g);
    }
  }

  /// Selects E (mV), Ke and alpha of couple 1 with the fit commands' steps and builds
  /// the starting simplex.
  void select_e_ke_alpha(double e, double ke, double alpha) {
    Model& m = app->model;
    m.opt.count = 3;
    m.opt.codes[0] = PK_E;
    m.opt.codes[1] = PK_KE;
    m.opt.codes[2] = PK_A;
    m.opt.steps[0] = 30;
    m.opt.steps[1] = 0.2 * ke;
    m.opt.steps[2] = 0.1;
    m.simplex.vertex[0][0] = e;
    m.simplex.vertex[0][1] = ke;
    m.simplex.vertex[0][2] = alpha;
    build_starting_simplex(m.opt, m.simplex);
  }

  std::unique_ptr<Platform> platform = std::make_unique<Platform>();
  TestPresenter keys;
  std::unique_ptr<App> app = std::make_unique<App>(*platform);
};

}  // namespace zan::test
