// The program's one instance of every record, with the devices it shows them on.
#pragma once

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
};

}  // namespace zan
