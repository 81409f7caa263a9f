// The program's one instance of every record, with the devices it shows them on.
#pragma once

#include <memory>
#include <string>

#include "app/screen_observer.h"
#include "engine/simulation.h"
#include "model/model.h"
#include "platform/platform.h"
#include "plot/plot.h"
#include "plot/svg_figure.h"

namespace zan {

struct FitSet;

/// What the program's mode asks of a run: simulation mode draws every point as it is
/// simulated; best-fit mode draws nothing point by point and starts each point's ohmic
/// drop from the measured current.
inline void run_in_mode(SimRun& run, FileKind mode) {
  run.live_points = is_simulation_mode(mode);
  run.drop_from_measurement = !is_simulation_mode(mode);
}

struct App {
  explicit App(Platform& p) : platform(p), con(p.console), gfx(p.graphics) {}
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  Platform& platform;
  Console& con;
  Graphics& gfx;
  Model model;
  PlotScale plot_scale;
  SimState sim;
  long simulations = 0;       // simulations run by single_fit since the start
  FitSet* fit_set = nullptr;  // the curves of a global fit while it runs; nullptr:
                              // the fit is of the one measured curve in model
  std::string figures_dir;    // folder of the figures of finished plots; empty: none
  int figures = 0;            // figures written without a curve file's name
  FigureFormat figure_format = FigureFormat::Svg;
  std::string startup_name;  // the start-up file, named in a figure's caption
  int fit_starts = 1;        // simplexes a fit runs from spread starts, the best kept
  int fit_threads = 0;       // worker threads of the starts; 0: every usable core
  bool screen_seen = true;   // false: nobody sees gfx (a start of several on a worker), and a
                             // fit draws no curves on it

  /// The plot context over this program's records.
  PlotContext plot_context() { return make_plot_context(gfx, plot_scale, model.par, model.curves, model.scale); }

  /// A simulation of this program's records on a private mechanism copy, watched by
  /// observer, which is asked about a grid too large.
  SimRun sim_run(Mechanism* copy, RunObserver& observer) {
    SimRun run = make_sim_run(model, sim, copy, &observer, LargeGrid::Ask);
    run_in_mode(run, model.mode);
    return run;
  }

  /// Runs one simulation of this program's records on a private mechanism copy from
  /// the screens: plot is the live plot (nullptr: nothing is drawn). With esc_stops,
  /// Esc typed at a terminal while it runs stops it (RunOutcome::Stopped).
  RunOutcome simulate(Mechanism* copy, PlotContext* plot, bool esc_stops = false) {
    if (esc_stops) {
      EscStopObserver observer(con, plot);
      SimRun run = sim_run(copy, observer);
      return do_simul(run);
    }
    ScreenObserver observer(con, plot);
    SimRun run = sim_run(copy, observer);
    return do_simul(run);
  }
};

/// A private copy of the mechanism for one simulation; memory exhaustion is fatal,
/// naming the caller.
std::unique_ptr<Mechanism> copy_mechanism(const Mechanism& mech, const char* caller);

}  // namespace zan
