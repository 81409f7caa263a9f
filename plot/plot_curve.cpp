// Curves as single pixels in the plot frame. The x range follows the potential
// programme (or the CA times); the y range either stays or, for the experimental
// curve and a finished simulation (colour 58), grows by doubling from +/-1 nA until
// every value fits. SWV points come in forward/reverse pairs (i - 1, i), i even,
// and each pair is shown in one column at the mean of its two potentials.
#include <cmath>

#include "base/limits.h"
#include "model/measured_points.h"
#include "platform/graphics.h"
#include "plot/frame_layout.h"
#include "plot/plot.h"

namespace zan {

namespace {

// The starting y range of the automatic scaling, A.
constexpr float kAutoStart = 1e-9f;
// Doubling stops at this size of a limit, A: a larger (nonsense) current is left
// off the screen rather than pushing the span past what a 32-bit real holds.
constexpr float kLargestLimit = 1e30f;

// The curve arrays hold MAX_POINTS entries and one spare.
constexpr int kArrayPoints = MAX_POINTS + 1;

Technique technique_of(const PlotContext& pc) {
  return pc.par != nullptr ? pc.par->technique : Technique::CV;
}

// The first point drawn: the places of the layout that hold no measurement (a CA's
// lead-in, point 0 of a later cycle) are not.
int first_shown(const PlotContext& pc) { return pc.par != nullptr ? first_measured_point(*pc.par) : 0; }

void set_x_range(PlotContext& pc) {
  PlotScale& s = *pc.scale;
  const ExperimentParameters& p = *pc.par;
  if (p.technique == Technique::CA) {
    s.xmin = -0.1f;
    s.xmax = p.VD;  // T1
    if (p.T2 > 0) s.xmax += p.T2;
  } else {
    float lo = p.IP < p.FP ? p.IP : p.FP;
    float hi = p.IP < p.FP ? p.FP : p.IP;
    if (p.segments == 3) {
      if (p.V2 < lo) lo = p.V2;
      if (p.V2 > hi) hi = p.V2;
    }
    if (p.segments == 2 || p.segments == 3) {
      if (p.V1 < lo) lo = p.V1;
      if (p.V1 > hi) hi = p.V1;
    }
    s.xmin = lo;
    s.xmax = hi;
  }
  settle_range(s.xmin, s.xmax,
               p.technique == Technique::CA ? kFlatTimeHalfSpan : kFlatPotentialHalfSpan);
}

// Doubles the limit that v lies beyond until v fits. Returns true when a limit
// changed. A value that is not finite changes nothing.
bool widen(PlotScale& s, float v) {
  if (!std::isfinite(v)) return false;
  bool changed = false;
  if (v < s.ymin) {
    if (!(s.ymin < 0)) s.ymin = -kAutoStart;  // doubling must move the limit outward
    while (v < s.ymin && s.ymin > -kLargestLimit) s.ymin *= 2;
    changed = true;
  } else if (v > s.ymax) {
    if (!(s.ymax > 0)) s.ymax = kAutoStart;
    while (v > s.ymax && s.ymax < kLargestLimit) s.ymax *= 2;
    changed = true;
  }
  return changed;
}

void fit_y_range(PlotScale& s, Technique t, int first, int n, const float* values) {
  s.ymin = -kAutoStart;
  s.ymax = kAutoStart;
  if (t == Technique::SWV) {
    for (int i = 2; i < n; i += 2) {
      widen(s, values[i - 1] - values[i]);
      widen(s, values[i - 1]);
      widen(s, values[i]);
    }
  } else {
    for (int i = first; i < n; ++i) widen(s, values[i]);
  }
}

// The column of point i; for SWV of the pair (i - 1, i).
int column_of(const PlotContext& pc, Technique t, int i) {
  const PlotScale& s = *pc.scale;
  const int16_t* epot = pc.curves->epot;
  int max_x = pc.gfx->max_x();
  switch (t) {
    case Technique::SWV:
      return screen_column(s, max_x, (epot[i - 1] + epot[i]) / 2.0);
    case Technique::CA:
      return screen_column(s, max_x, double(s.xmax) - ca_time(i, pc.par->ST) + double(s.xmin));
    default:
      return screen_column(s, max_x, epot[i]);
  }
}

// Whether values are drawn as slope x value + intcp (every colour but 58).
bool scaled_colour(const PlotContext& pc, int color) {
  return color != PLOT_MEASURED && pc.lin != nullptr;
}

float shown(const PlotContext& pc, bool scaled, float v) {
  return scaled ? pc.lin->slope * v + pc.lin->intcp : v;
}

// One pixel of the shown value v in the column; a value that is not finite draws
// nothing.
void put_point(PlotContext& pc, int column, float v, int color) {
  if (!std::isfinite(v)) return;
  pc.gfx->put_pixel(column, y_to_screen(pc, v), color);
}

// The key of the three square-wave currents, one line at the bottom right below the
// x labels: each word in the colour of its current.
void draw_swv_key(PlotContext& pc, const SwvColours& c) {
  Graphics& g = *pc.gfx;
  const struct { const char* word; int colour; } words[] = {
      {"forward", c.forward}, {"reverse", c.reverse}, {"net", c.net}};
  const int ch = g.text_height("W");
  int x = g.max_x() + 1 - g.text_width(kSwvKey);
  const int y = y_to_screen(pc, pc.scale->ymin) + 3 * ch;
  const int before = g.color();
  for (const auto& w : words) {
    g.set_color(w.colour);
    g.out_text_xy(x, y, w.word);
    x += g.text_width(w.word) + g.text_width("  ");
  }
  g.set_color(before);
}

int clamp_count(int n) { return n < 0 ? 0 : (n > kArrayPoints ? kArrayPoints : n); }

}  // namespace

SwvColours swv_colours(int color) {
  SwvColours c;
  c.net = color & 15;
  // The curve of colour 58 (measured, or a finished simulation) in the light shades,
  // a simulated curve over it in the dark ones.
  const bool light = color == PLOT_MEASURED;
  c.forward = light ? 12 : 4;   // light red / red
  c.reverse = light ? 9 : 1;    // light blue / blue
  return c;
}

void plot_curve(PlotContext& pc, int16_t count, const float* values, int color) {
  set_x_range(pc);
  int n = clamp_count(count);
  if (n == 0) return;
  Technique t = technique_of(pc);
  if (color == PLOT_MEASURED) {
    fit_y_range(*pc.scale, t, first_shown(pc), n, values);
    draw_frame(pc);
  }
  bool scaled = scaled_colour(pc, color);
  if (t == Technique::SWV) {
    const SwvColours c = swv_colours(color);
    for (int i = 2; i < n; i += 2) {
      int column = column_of(pc, t, i);
      put_point(pc, column, shown(pc, scaled, values[i]), c.reverse);
      put_point(pc, column, shown(pc, scaled, values[i - 1]), c.forward);
      put_point(pc, column, shown(pc, scaled, values[i - 1] - values[i]), c.net);
    }
    if (color == PLOT_MEASURED) draw_swv_key(pc, c);
  } else {
    for (int i = first_shown(pc); i < n; ++i)
      put_point(pc, column_of(pc, t, i), shown(pc, scaled, values[i]), color);
  }
}

void plot_new_point(PlotContext& pc, int16_t count, int color) {
  Technique t = technique_of(pc);
  bool swv = t == Technique::SWV;
  int n = clamp_count(count);
  if (n < (swv ? 2 : 1)) return;
  const float* isim = pc.curves->isim;
  bool scaled = scaled_colour(pc, color);
  int k = n - 1;
  if (!swv && k < first_shown(pc)) return;
  float v = shown(pc, scaled, swv ? isim[k - 1] - isim[k] : isim[k]);
  if (!widen(*pc.scale, v)) {
    put_point(pc, column_of(pc, t, k), v, color);
    return;
  }
  // A limit has at least doubled: new frame, and everything stored so far again.
  draw_frame(pc);
  if (swv) {
    for (int i = 2; i < n; i += 2)
      put_point(pc, column_of(pc, t, i), shown(pc, scaled, isim[i - 1] - isim[i]), color);
  } else {
    for (int i = first_shown(pc); i < n; ++i)
      put_point(pc, column_of(pc, t, i), shown(pc, scaled, isim[i]), color);
  }
}

}  // namespace zan
