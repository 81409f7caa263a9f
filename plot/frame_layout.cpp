#include "plot/frame_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plot/svg_figure.h"

namespace zan {

namespace {

// A tick that misses the end of its axis by rounding noise only (0.7 s against a
// 32-bit 0.69999999 s) is still drawn; it lands on the edge.
constexpr double kTickSlack = 1e-6;  // in steps

int clamp_divisions(int n) { return n < 1 ? 1 : (n > 50 ? 50 : n); }

bool usable(float lo, float hi) {
  return std::isfinite(lo) && std::isfinite(hi) && hi > lo && std::isfinite(hi - lo);
}

// A pixel offset as a 16-bit screen coordinate; far off the screen stays far off.
int16_t to_pixel(double v) {
  if (std::isnan(v)) return INT16_MIN;
  if (v < INT16_MIN) return INT16_MIN;
  if (v > INT16_MAX) return INT16_MAX;
  return static_cast<int16_t>(v);
}

float span_of(float lo, float hi) { return hi - lo; }

// Ticks j x step for j = first, first + 1, ... while j x step <= end. Each value is
// a whole multiple of the step rather than a running sum, so 0 is exactly 0 and the
// last tick does not drift past the end.
void collect(AxisTicks& t, double first, double end) {
  for (double j = first; t.count < kMaxTicks; j += 1) {
    double v = j * t.step.step;
    if (v > end + kTickSlack * t.step.step) break;
    t.value[t.count++] = v;
  }
}

// A label never reads "-0.00": a tick at -0 (the product -0 x step) or a value that
// rounds to zero at the label's precision is printed as zero with its plus sign.
std::string printed(const char* format, int decimals, double v) {
  decimals = std::clamp(decimals, 0, 12);
  char buf[400];
  std::snprintf(buf, sizeof buf, format, decimals, v);
  const char* sign = buf + std::strspn(buf, " ");
  if (*sign == '-' && std::strtod(buf, nullptr) == 0) std::snprintf(buf, sizeof buf, format, decimals, 0.0);
  return buf;
}

}  // namespace

bool settle_range(float& lo, float& hi, float half) {
  if (usable(lo, hi)) return false;
  if (std::isfinite(lo) && lo == hi) {
    float centre = lo;
    lo = centre - half;
    hi = centre + half;
  }
  if (!usable(lo, hi)) {
    lo = -half;
    hi = half;
  }
  return true;
}

void settle_ranges(PlotScale& s, bool ca) {
  settle_range(s.xmin, s.xmax, ca ? kFlatTimeHalfSpan : kFlatPotentialHalfSpan);
  settle_range(s.ymin, s.ymax, kFlatCurrentHalfSpan);
}

int16_t screen_column(const PlotScale& s, int max_x, double x) {
  double r = s.width * (x - s.xmin) / s.xspan;
  if (s.x_rising) return to_pixel(max_x - s.width + std::floor(r + 0.5));
  return to_pixel(max_x - std::floor(r + 0.5));
}

double screen_row_unbounded(const PlotScale& s, double y) {
  double r = std::floor(s.height * (y - s.ymin) / s.yspan + 0.5);
  return s.iupac ? s.top + r : s.top + s.height - r;
}

int16_t screen_row(const PlotScale& s, double y) { return to_pixel(screen_row_unbounded(s, y)); }

int16_t x_tick_column(const PlotScale& s, int max_x, double v, bool ca) {
  return screen_column(s, max_x, ca ? double(s.xmax) - v + double(s.xmin) : v);
}

AxisTicks x_ticks(const PlotScale& s, bool ca) {
  AxisTicks t;
  if (!usable(s.xmin, s.xmax)) return t;
  t.step = tick_step(span_of(s.xmin, s.xmax), clamp_divisions(s.nx));
  if (t.step.step <= 0) return t;
  // Potentials: every multiple of the step in the range, its ends too. CA: time zero,
  // the step, ...
  double first = ca ? 0.0 : std::ceil(s.xmin / t.step.step - kTickSlack);
  collect(t, first, s.xmax);
  return t;
}

AxisTicks y_ticks(const PlotScale& s) {
  AxisTicks t;
  if (!usable(s.ymin, s.ymax)) return t;
  t.unit = static_cast<int16_t>(current_unit(std::max(std::fabs(s.ymin), std::fabs(s.ymax))).exponent);
  const double unit = std::pow(10.0, t.unit);
  t.step = tick_step(span_of(s.ymin, s.ymax) / unit, clamp_divisions(s.ny));
  t.step.step *= unit;
  if (!(t.step.step > 0)) return t;
  collect(t, std::ceil(s.ymin / t.step.step - kTickSlack), s.ymax);
  return t;
}

std::string x_label(double v, const AxisTicks& t, bool ca) {
  return printed(ca ? "%.*f" : "%+.*f", t.step.decimals, v);
}

int x_label_left(double column, int label_width, int max_x) {
  int left = static_cast<int>(column - label_width / 2.0);
  if (left + label_width > max_x + 1) left = max_x + 1 - label_width;
  return left < 0 ? 0 : left;
}

bool label_fits(int left, int width, const int* lefts, const int* widths, int placed, int gap) {
  for (int k = 0; k < placed; ++k) {
    if (left < lefts[k] + widths[k] + gap && lefts[k] < left + width + gap) return false;
  }
  return true;
}

std::string y_label(double v, const AxisTicks& t, bool iupac) {
  return printed("%+.*f", t.step.decimals, (iupac ? -v : v) / std::pow(10.0, t.unit));
}

const char* x_title(bool ca) { return ca ? "t (sec)" : "E  (mV)"; }

std::string y_title(int unit) {
  const char* prefix = unit >= 0     ? ""
                       : unit == -3  ? "m"
                       : unit == -6  ? "u"
                       : unit == -9  ? "n"
                       : unit == -12 ? "p"
                                     : "f";
  return std::string("I / ") + prefix + "A";
}

int y_title_left(int edge, int title_width) {
  int left = edge - title_width / 2;
  return left < 0 ? 0 : left;
}

}  // namespace zan
