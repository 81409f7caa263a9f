// Graphics start-up and the plot frame: a box in the top right of the screen, ticks
// on its bottom and left edges, labels outside them and the two axis titles.
#include <cmath>
#include <string>

#include "base/fatal_error.h"
#include "platform/graphics.h"
#include "plot/frame_layout.h"
#include "plot/plot.h"

namespace zan {

namespace {

bool is_ca(const PlotContext& pc) {
  return pc.par != nullptr && pc.par->technique == Technique::CA;
}

// Tick marks reach into the plot by these fractions of its height and width.
constexpr double kXTickLength = 0.024;
constexpr double kYTickLength = 0.017;
// The plot takes this fraction of the screen in each direction.
constexpr double kPlotFraction = 0.9;

void draw_edges(PlotContext& pc) {
  Graphics& g = *pc.gfx;
  const PlotScale& s = *pc.scale;
  int x1 = x_to_screen(pc, s.xmax), y1 = y_to_screen(pc, s.ymax);
  int x2 = x_to_screen(pc, s.xmin), y2 = y_to_screen(pc, s.ymin);
  g.line(x1, y1, x2, y1);  // top
  g.line(x2, y1, x2, y2);  // right
  g.line(x2, y2, x1, y2);  // bottom
  g.line(x1, y2, x1, y1);  // left
}

void draw_x_ticks(PlotContext& pc, bool ca, int cw, int ch) {
  Graphics& g = *pc.gfx;
  const PlotScale& s = *pc.scale;
  int bottom = y_to_screen(pc, s.ymin);
  int tick_top = static_cast<int>(bottom - s.height * kXTickLength);
  AxisTicks ticks = x_ticks(s, ca);
  for (int k = 0; k < ticks.count; ++k) {
    int column = x_tick_column(s, g.max_x(), ticks.value[k], ca);
    std::string label = x_label(ticks.value[k], ca);
    g.line(column, bottom, column, tick_top);
    g.out_text_xy(x_label_left(column, g.text_width(label), g.max_x()), bottom + ch, label);
  }
  g.move_to(s.left + (s.width - 7 * cw) / 2, bottom + 3 * ch);
  g.out_text(x_title(ca));
}

void draw_y_ticks(PlotContext& pc, int cw, int ch) {
  Graphics& g = *pc.gfx;
  const PlotScale& s = *pc.scale;
  int edge = x_to_screen(pc, s.xmax);
  int tick_end = static_cast<int>(edge + s.width * kYTickLength);
  AxisTicks ticks = y_ticks(s);
  int labels_left = edge;
  for (int k = 0; k < ticks.count; ++k) {
    int row = screen_row(s, ticks.value[k]);
    std::string label = y_label(ticks.value[k], ticks.step.exponent);
    g.line(edge, row, tick_end, row);
    int left = edge - static_cast<int>(label.size()) * cw - 2;
    if (left < labels_left) labels_left = left;
    g.out_text_xy(left, row - ch / 2, label);
  }
  // The title reads upward along the left side, centred on the plot's height, clear
  // of the widest label.
  std::string title = y_title(ticks.step.exponent);
  g.set_text_direction(TextDirection::Vertical);
  g.out_text_xy(y_title_column(labels_left, g.text_height(title)), (s.height - g.text_width(title)) / 2,
                title);
  g.set_text_direction(TextDirection::Horizontal);
}

}  // namespace

void init_graphics(PlotContext& pc) {
  int code = pc.gfx->init();
  if (code != 0) fatal_error("Graphics error: %s.", Graphics::error_message(code));
  PlotScale& s = *pc.scale;
  s.xmin = -1000;
  s.xmax = 1000;
  s.ymin = -0.000001f;
  s.ymax = 0.000001f;
  draw_frame(pc);
}

int16_t x_to_screen(const PlotContext& pc, float x) {
  return screen_column(*pc.scale, pc.gfx->max_x(), x);
}

int16_t y_to_screen(const PlotContext& pc, float y) { return screen_row(*pc.scale, y); }

void draw_frame(PlotContext& pc) {
  Graphics& g = *pc.gfx;
  PlotScale& s = *pc.scale;
  bool ca = is_ca(pc);
  settle_ranges(s, ca);
  s.xspan = s.xmax - s.xmin;
  s.yspan = s.ymax - s.ymin;
  int cw = g.text_width("A");
  int ch = g.text_height("W");
  s.width = static_cast<int16_t>(g.max_x() * kPlotFraction);
  s.height = static_cast<int16_t>(g.max_y() * kPlotFraction);
  s.left = static_cast<int16_t>(g.max_x() - s.width);
  g.set_bk_color(0);
  g.clear_device();
  draw_edges(pc);
  draw_x_ticks(pc, ca, cw, ch);
  draw_y_ticks(pc, cw, ch);
}

}  // namespace zan
