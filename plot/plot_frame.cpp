// Graphics start-up and the plot frame: a box in the right of the screen below the
// status area, ticks on its bottom and left edges, labels outside them and the two
// axis titles.
#include <cmath>
#include <cstdlib>
#include <string>

#include "base/fatal_error.h"
#include "platform/graphics.h"
#include "plot/frame_layout.h"
#include "plot/plot.h"

namespace zan {

namespace {

bool is_ca(const PlotContext& pc) { return pc.par != nullptr && pc.par->technique == Technique::CA; }

// Tick marks reach into the plot by these fractions of its height and width.
constexpr double kXTickLength = 0.024;
constexpr double kYTickLength = 0.017;
// The plot takes this fraction of the screen in each direction.
constexpr double kPlotFraction = 0.9;

int bottom_row(const PlotScale& s) { return s.top + s.height; }

void draw_edges(PlotContext& pc) {
  Graphics& g = *pc.gfx;
  const PlotScale& s = *pc.scale;
  int x1 = s.left, y1 = s.top;
  int x2 = g.max_x(), y2 = bottom_row(s);
  g.line(x1, y1, x2, y1);  // top
  g.line(x2, y1, x2, y2);  // right
  g.line(x2, y2, x1, y2);  // bottom
  g.line(x1, y2, x1, y1);  // left
}

// The x labels: each centred on its tick, and left out where it would run into a
// label already written (a gap of one character), so that every tick is labelled
// that has room.
void draw_x_ticks(PlotContext& pc, bool ca, int cw, int ch) {
  Graphics& g = *pc.gfx;
  const PlotScale& s = *pc.scale;
  int bottom = bottom_row(s);
  int tick_top = static_cast<int>(bottom - s.height * kXTickLength);
  AxisTicks ticks = x_ticks(s, ca);
  int lefts[kMaxTicks], widths[kMaxTicks], placed = 0;
  for (int k = 0; k < ticks.count; ++k) {
    int column = x_tick_column(s, g.max_x(), ticks.value[k], ca);
    g.line(column, bottom, column, tick_top);
    std::string label = x_label(ticks.value[k], ticks, ca);
    int width = g.text_width(label);
    int left = x_label_left(column, width, g.max_x());
    if (!label_fits(left, width, lefts, widths, placed, cw)) continue;
    g.out_text_xy(left, bottom + ch, label);
    lefts[placed] = left;
    widths[placed++] = width;
  }
  g.move_to(s.left + (s.width - 7 * cw) / 2, bottom + 3 * ch);
  g.out_text(x_title(ca));
}

// The y labels left of the plot's left edge, each centred on its tick where a text
// row has room; the title written across, above the axis.
void draw_y_ticks(PlotContext& pc, int cw, int ch) {
  Graphics& g = *pc.gfx;
  const PlotScale& s = *pc.scale;
  int edge = s.left;
  int tick_end = static_cast<int>(edge + s.width * kYTickLength);
  AxisTicks ticks = y_ticks(s);
  int last_row = -1000;
  for (int k = 0; k < ticks.count; ++k) {
    int row = screen_row(s, ticks.value[k]);
    g.line(edge, row, tick_end, row);
    if (std::abs(row - last_row) < ch + 2) continue;
    std::string label = y_label(ticks.value[k], ticks, s.iupac);
    int left = edge - static_cast<int>(label.size()) * cw - 2;
    g.out_text_xy(left < 0 ? 0 : left, row - ch / 2, label);
    last_row = row;
  }
  std::string title = y_title(ticks.unit);
  g.out_text_xy(y_title_left(edge, g.text_width(title)), kTitleRow, title);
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

int16_t x_to_screen(const PlotContext& pc, float x) { return screen_column(*pc.scale, pc.gfx->max_x(), x); }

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
  s.top = static_cast<int16_t>(kFrameTop);
  s.height = static_cast<int16_t>(g.max_y() * kPlotFraction - kFrameTop);
  s.left = static_cast<int16_t>(g.max_x() - s.width);
  s.x_rising = s.iupac && !ca;
  g.set_bk_color(kBlack);
  g.clear_device();
  draw_edges(pc);
  draw_x_ticks(pc, ca, cw, ch);
  draw_y_ticks(pc, cw, ch);
}

}  // namespace zan
