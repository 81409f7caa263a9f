/*
 * Passes a run's events on to the plot: each stored point goes to plot_new_point, and the
 * countdown is text over a blanked field. wait_begins must come first, since both later bar calls
 * use its fill style.
 */
#include "plot/plot_observer.h"

#include <cstdio>

#include "platform/graphics.h"

namespace zan {

void PlotObserver::point_stored(int16_t P) {
  if (pc_) plot_new_point(*pc_, P, PLOT_LIVE);
}

void PlotObserver::wait_begins() {
  if (pc_) pc_->gfx->set_fill_style(FillPattern::Empty, PLOT_CURSOR);
}

void PlotObserver::wait_left(float seconds_left) {
  if (!pc_) return;
  char text[40];
  std::snprintf(text, sizeof text, "Waiting ... %4.1f", seconds_left);
  pc_->gfx->bar(576, 0, 608, 8);  // blanks the number field
  pc_->gfx->out_text_xy(480, 0, text);
}

void PlotObserver::wait_ends() {
  if (pc_) pc_->gfx->bar(480, 0, 608, 8);
}

}  // namespace zan
