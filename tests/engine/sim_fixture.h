// A complete set of records for one simulation, as the main program holds them: the
// model, a SimState with its own profile area, and the private Mechanism copy that
// do_simul rewrites.
#pragma once

#include <cmath>

#include "app/app.h"
#include "engine/init_simul.h"
#include "engine/simulation.h"
#include "model/model.h"
#include "plot/plot.h"
#include "tests/one_couple.h"

namespace zan::test {

struct SimFixture {
  Model model;
  Mechanism copy;
  SimState state;
  SimRun run;

  /// The reversible couple A + e <=> B: n 1, E -500 mV, Ke 1e4 cm/s, alpha 0.5,
  /// 1 mM of A, no B, D 1e-5 cm^2/s for both, area 0.01 cm^2, 25 C; default CV
  /// settings and best-fit mode, so that nothing draws.
  SimFixture() {
    one_couple(model);
    model.mode = FileKind::M270;
  }

  /// The run over the model's records and a fresh copy of the mechanism, as the
  /// program's mode (model.mode) runs it.
  SimRun& prepare() {
    copy = model.mech;
    run = make_sim_run(model, state, &copy, nullptr, LargeGrid::Accept);
    run_in_mode(run, model.mode);
    return run;
  }

  /// A plot context over the fixture's records, drawing on gfx.
  PlotContext plot_on(Graphics& gfx, PlotScale& scale) {
    return make_plot_context(gfx, scale, model.par, model.curves, model.scale);
  }

  /// Counts the points as the parameter screen does and runs the set-up alone.
  SimRun& set_up() {
    model.par.NP = count_points_rounding_times(model.par);
    prepare();
    init_simul(run);
    return run;
  }

  /// Counts the points as the parameter screen does, then runs the experiment.
  void simulate() {
    model.par.NP = count_points_rounding_times(model.par);
    prepare();
    do_simul(run);
  }

  int16_t NP() const { return model.par.NP; }
  const float* isim() const { return model.curves.isim; }
  const int16_t* epot() const { return model.curves.epot; }
};

/// A catalytic square-wave run that differs from the fixture's default CV in every
/// respect the engine has: B -> A at 100 1/s, 60 Hz, double layer of 10 uF behind 2 ohm.
inline void catalytic_square_wave(SimFixture& f) {
  f.model.mech.nchem = 1;
  f.model.mech.chem[0] = ChemicalReaction{2, 0, 1, 0, 100.0, 0};
  f.model.par.technique = Technique::SWV;
  f.model.par.ST = 1.0 / 60;
  f.model.par.IR = IrMode::DoubleLayer;
  f.model.par.RU = 2000.0f;
  f.model.par.DL = 1e-5f;
}

/// Randles-Sevcik peak current (A) of a reversible one-electron couple for a linear
/// sweep: 0.4463 n F A C sqrt(n F v D / (R T)); C in mol/cm^3.
inline double randles_sevcik(double area, double conc_mM, double D, double v, double T) {
  const double F = 96485.332;
  const double R = 8.314462618;
  return 0.4463 * F * area * conc_mM * 1e-6 * std::sqrt(F * v * D / (R * T));
}

}  // namespace zan::test
