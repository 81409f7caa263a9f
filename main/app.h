// The program's one instance of every record, with the devices it shows them on.
#pragma once

#include <memory>

#include "engine/simulation.h"
#include "model/model.h"
#include "platform/platform.h"
#include "plot/plot.h"

namespace zan {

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

  /// The plot context over this program's records.
  PlotContext plot_context() {
    PlotContext pc;
    pc.gfx = &gfx;
    pc.scale = &plot_scale;
    pc.par = &model.par;
    pc.curves = &model.curves;
    pc.lin = &model.scale;
    return pc;
  }

  /// A simulation of this program's records on a private mechanism copy; plot is the
  /// live plot (nullptr: nothing is drawn).
  SimRun sim_run(Mechanism* copy, PlotContext* plot) {
    SimRun run;
    run.mech = copy;
    run.conc = model.conc;
    run.par = &model.par;
    run.curves = &model.curves;
    run.scale = &model.scale;
    run.mode = model.mode;
    run.state = &sim;
    run.plot = plot;
    run.console = &con;
    return run;
  }
};

/// A private copy of the mechanism for one simulation; memory exhaustion is fatal,
/// naming the caller.
std::unique_ptr<Mechanism> copy_mechanism(const Mechanism& mech, const char* caller);

}  // namespace zan
