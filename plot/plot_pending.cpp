// Placeholder until the plot frame and curves land: graphics starts, nothing is drawn.
#include "main/fatal_error.h"
#include "platform/graphics.h"
#include "plot/plot.h"

namespace zan {

void init_graphics(PlotContext& pc) {
  int code = pc.gfx->init();
  if (code != 0) fatal_error("Graphics error: %s.", Graphics::error_message(code));
}
int16_t x_to_screen(const PlotContext&, float) { return 0; }
int16_t y_to_screen(const PlotContext&, float) { return 0; }
void draw_frame(PlotContext& pc) { pc.gfx->clear_device(); }
void plot_curve(PlotContext&, int16_t, const float*, int) {}
void plot_new_point(PlotContext&, int16_t, int) {}

}  // namespace zan
