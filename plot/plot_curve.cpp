// Curves in the plot frame: single pixels, and for SWV lines from pair to pair. The x
// range follows the potential programme (or the CA times); the y range either stays
// or, for the experimental curve and a finished simulation (colour 58), grows by
// doubling from +/-1 nA until every value fits. SWV points come in forward/reverse
// pairs (i - 1, i), i even, and each pair is shown in one column at the mean of its
// two potentials. Nothing is drawn outside the frame: a scaled simulation that runs
// past it is cut at its edge.
#include <algorithm>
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

Technique technique_of(const PlotContext& pc) { return pc.par != nullptr ? pc.par->technique : Technique::CV; }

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
  settle_range(s.xmin, s.xmax, p.technique == Technique::CA ? kFlatTimeHalfSpan : kFlatPotentialHalfSpan);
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
    case Technique::SWV: return screen_column(s, max_x, (epot[i - 1] + epot[i]) / 2.0);
    case Technique::CA: return screen_column(s, max_x, double(s.xmax) - ca_time(i, pc.par->ST) + double(s.xmin));
    default: return screen_column(s, max_x, epot[i]);
  }
}

// Whether values are drawn as slope x value + intcp (every colour but 58).
bool scaled_colour(const PlotContext& pc, int color) { return color != PLOT_MEASURED && pc.lin != nullptr; }

float shown(const PlotContext& pc, bool scaled, float v) { return scaled ? pc.lin->slope * v + pc.lin->intcp : v; }

// The inside of the frame, edges included, where curves may draw.
struct Clip {
  int left, top, right, bottom;
};

Clip clip_of(const PlotContext& pc) {
  const PlotScale& s = *pc.scale;
  return {s.left, s.top, pc.gfx->max_x(), s.top + s.height};
}

bool inside(const Clip& c, int x, int y) { return x >= c.left && x <= c.right && y >= c.top && y <= c.bottom; }

// One pixel of the shown value v in the column; a value that is not finite, or off
// the frame, draws nothing.
void put_point(PlotContext& pc, int column, float v, int color) {
  if (!std::isfinite(v)) return;
  const int row = y_to_screen(pc, v);
  if (inside(clip_of(pc), column, row)) pc.gfx->put_pixel(column, row, color);
}

// The part of the segment (x1, y1) - (x2, y2) inside the frame (Liang-Barsky), drawn
// in the colour.
void clipped_line(PlotContext& pc, double x1, double y1, double x2, double y2, int color) {
  const Clip c = clip_of(pc);
  double t0 = 0, t1 = 1;
  const double dx = x2 - x1, dy = y2 - y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - c.left, c.right - x1, y1 - c.top, c.bottom - y1};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0) {
      if (q[k] < 0) return;
      continue;
    }
    const double t = q[k] / p[k];
    if (p[k] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return;
  }
  Graphics& g = *pc.gfx;
  const int before = g.color();
  g.set_color(color);
  g.line(static_cast<int>(std::lround(x1 + t0 * dx)), static_cast<int>(std::lround(y1 + t0 * dy)),
         static_cast<int>(std::lround(x1 + t1 * dx)), static_cast<int>(std::lround(y1 + t1 * dy)));
  g.set_color(before);
}

// A curve drawn as a line through its points: each point joined to the one before;
// a value that is not finite breaks the line there.
class Polyline {
 public:
  Polyline(PlotContext& pc, int color) : pc_(pc), color_(color) {}
  void to(int column, float v) {
    if (!std::isfinite(v)) {
      have_ = false;
      return;
    }
    // However far off the screen: the line to it keeps its slope up to the edge.
    const double row = screen_row_unbounded(*pc_.scale, v);
    if (have_) {
      clipped_line(pc_, x_, y_, column, row, color_);
    } else {
      put_point(pc_, column, v, color_);
    }
    x_ = column;
    y_ = row;
    have_ = true;
  }

 private:
  PlotContext& pc_;
  int color_;
  bool have_ = false;
  double x_ = 0, y_ = 0;
};

// A key in the row above the plot, right-aligned so that it ends `end` pixels from
// the right edge of the screen: each word in its colour. The words stand four
// characters apart, so that in a terminal, where a word of n characters may take
// more cells than its pixels cover, they still keep a blank cell between them.
struct KeyWord {
  const char* word;
  int colour;
};
constexpr const char* kKeyGap = "    ";

int key_width(const Graphics& g, const KeyWord* words, int count) {
  int width = 0;
  for (int k = 0; k < count; ++k) width += g.text_width(words[k].word) + (k > 0 ? g.text_width(kKeyGap) : 0);
  return width;
}

void draw_key(PlotContext& pc, const KeyWord* words, int count, int end) {
  Graphics& g = *pc.gfx;
  int x = g.max_x() + 1 - end - key_width(g, words, count);
  const int before = g.color();
  for (int k = 0; k < count; ++k) {
    g.set_color(words[k].colour);
    g.out_text_xy(x, kTitleRow, words[k].word);
    x += g.text_width(words[k].word) + g.text_width(kKeyGap);
  }
  g.set_color(before);
}

// The key of the three square-wave currents: each word in the colour of its current.
// The measured curve's (or a finished simulation's) ends at the right edge; a
// simulated curve's over it, in the dark shades, stands left of it.
void draw_swv_key(PlotContext& pc, const SwvColours& c, int color) {
  const SwvColours light = swv_colours(PLOT_MEASURED);
  const KeyWord first[] = {{"forward", light.forward}, {"reverse", light.reverse}, {"net", PLOT_MEASURED & 15}};
  if (color == PLOT_MEASURED) {
    draw_key(pc, first, 3, 0);
    return;
  }
  const KeyWord words[] = {{"simulated:", c.net}, {"forward", c.forward}, {"reverse", c.reverse}, {"net", c.net}};
  Graphics& g = *pc.gfx;
  draw_key(pc, words, 4, key_width(g, first, 3) + g.text_width(kKeyGap));
}

// The key of a simulated curve drawn over a measured one.
void draw_fit_key(PlotContext& pc, int color) {
  const KeyWord words[] = {{"measured", PLOT_MEASURED & 15}, {"simulated", color & 15}};
  draw_key(pc, words, 2, 0);
}

int clamp_count(int n) { return n < 0 ? 0 : (n > kArrayPoints ? kArrayPoints : n); }

}  // namespace

SwvColours swv_colours(int color) {
  SwvColours c;
  c.net = color & 15;
  // The curve of colour 58 (measured, or a finished simulation) in the light shades,
  // a simulated curve over it in the dark ones.
  const bool light = color == PLOT_MEASURED;
  c.forward = light ? 12 : 4;  // light red / red
  c.reverse = light ? 9 : 1;   // light blue / blue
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
    Polyline reverse(pc, c.reverse), forward(pc, c.forward), net(pc, c.net);
    for (int i = 2; i < n; i += 2) {
      int column = column_of(pc, t, i);
      reverse.to(column, shown(pc, scaled, values[i]));
      forward.to(column, shown(pc, scaled, values[i - 1]));
      net.to(column, shown(pc, scaled, values[i - 1] - values[i]));
    }
    if (color == PLOT_MEASURED || color == PLOT_SIMULATED) draw_swv_key(pc, c, color);
  } else {
    for (int i = first_shown(pc); i < n; ++i)
      put_point(pc, column_of(pc, t, i), shown(pc, scaled, values[i]), color);
    if (color == PLOT_SIMULATED) draw_fit_key(pc, color);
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
    if (swv) {
      // The net current's line from the pair before.
      Polyline net(pc, color);
      if (k >= 4) net.to(column_of(pc, t, k - 2), shown(pc, scaled, isim[k - 3] - isim[k - 2]));
      net.to(column_of(pc, t, k), v);
    } else {
      put_point(pc, column_of(pc, t, k), v, color);
    }
    return;
  }
  // A limit has at least doubled: new frame, and everything stored so far again.
  draw_frame(pc);
  if (swv) {
    Polyline net(pc, color);
    for (int i = 2; i < n; i += 2) net.to(column_of(pc, t, i), shown(pc, scaled, isim[i - 1] - isim[i]));
  } else {
    for (int i = first_shown(pc); i < n; ++i)
      put_point(pc, column_of(pc, t, i), shown(pc, scaled, isim[i]), color);
  }
}

}  // namespace zan
