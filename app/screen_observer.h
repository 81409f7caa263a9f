// A run watched from the program's screens: the live plot, and the console question
// whether to go on when the grid would need more boxes than a profile row holds.
#pragma once

#include <chrono>

#include "plot/plot_observer.h"

namespace zan {

class Console;

class ScreenObserver : public PlotObserver {
 public:
  /// pc: the live plot, nullptr for none.
  ScreenObserver(Console& con, PlotContext* pc) : PlotObserver(pc), con_(con) {}

  /// Leaves graphics, prints "NS too large [ns]. Max space grid allowed: max_boxes",
  /// asks "Do you want to continue the simulation (Y/N)? "; on Y returns to graphics
  /// with the live plot's frame drawn again (re-entering clears the screen).
  bool continue_with_large_grid(int ns, int max_boxes) override;

 private:
  Console& con_;
};

/// A run of simulation mode at a terminal: Esc typed while it runs stops it; other
/// keys typed meanwhile are read and dropped. The keyboard is looked at no more than
/// every 20 ms of wall time, however often the engine polls.
class EscStopObserver : public ScreenObserver {
 public:
  EscStopObserver(Console& con, PlotContext* pc) : ScreenObserver(con, pc), keys_(con) {}

  bool stop_requested() override;

 private:
  Console& keys_;
  std::chrono::steady_clock::time_point next_look_{};
  bool stopped_ = false;
};

}  // namespace zan
