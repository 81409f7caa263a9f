// The live plot of a running simulation: each new point drawn as it is stored, and
// the countdown of a timed hold at the top right of the graphics screen.
#pragma once

#include "engine/run_observer.h"
#include "plot/plot.h"

namespace zan {

class PlotObserver : public RunObserver {
 public:
  /// Draws on pc; nullptr draws nothing.
  explicit PlotObserver(PlotContext* pc) : pc_(pc) {}

  /// The newest point in PLOT_LIVE, widening the frame when
  /// it falls outside (plot_new_point).
  void point_stored(int16_t P) override;

  /// "Waiting ... %4.1f" at (480, 0), the number field (576, 0)-(608, 8) blanked to
  /// the background before each update, the whole message (480, 0)-(608, 8) at the end.
  void wait_begins() override;
  void wait_left(float seconds_left) override;
  void wait_ends() override;

 protected:
  PlotContext* pc_;
};

}  // namespace zan
