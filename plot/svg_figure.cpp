#include "plot/svg_figure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/fatal_error.h"
#include "files/atomic_file.h"
#include "model/measured_points.h"

namespace zan {

namespace {

// The page and the plot box inside it, user units; the caption's baseline.
constexpr double kWidth = 640, kHeight = 500;
constexpr double kLeft = 84, kRight = 620, kTop = 24, kBottom = 420;
constexpr double kCaptionY = 490;

// Colours of the series, from the Okabe-Ito set that readers with any colour vision
// tell apart: the simulation and the measured curve share a hue per current, the
// simulation a line and the measurement markers; a single measured curve in black.
// None of them is pale, so that markers stay legible in print.
struct SeriesStyle {
  const char* name;
  const char* line;    // simulation
  const char* points;  // measurement
};
constexpr SeriesStyle kSingle = {"", "#0072B2", "#000000"};          // blue; black
constexpr SeriesStyle kForward = {"forward", "#D55E00", "#D55E00"};  // vermillion
constexpr SeriesStyle kReverse = {"reverse", "#0072B2", "#0072B2"};  // blue
constexpr SeriesStyle kNet = {"net", "#009E73", "#000000"};          // bluish green; black

struct Point {
  double x, y;
};

// One curve of the figure: its points in world units (mV or s, A).
struct Series {
  std::string label;
  // Not owned: it points at the literals of the constant styles, which outlive every series.
  const char* colour;
  bool measured;  // points, not a line
  std::vector<Point> points;
};

std::string fmt(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// Coordinates in user units with two decimals: plenty at 640 x 480.
std::string num(double v) { return fmt("%.2f", v); }

// For SWV i must be at least 1, as the pair is (i - 1, i). Dividing by 2.0 keeps half millivolts:
// -101 and -100 give -100.5.
double potential_of(const CurveBuffers& c, Technique t, int i) {
  return t == Technique::SWV ? (c.epot[i - 1] + c.epot[i]) / 2.0 : c.epot[i];
}

// The series of one curve: for SWV three (forward, reverse, net), else one.
// With iupac the currents are drawn with their sign turned: anodic positive.
void add_curve(std::vector<Series>& out, const Model& m, const float* values, int n, bool measured, bool scaled,
               bool iupac) {
  const Technique t = m.par.technique;
  const float slope = scaled ? m.scale.slope : 1.0f, intcp = scaled ? m.scale.intcp : 0.0f;
  const double sign = iupac ? -1 : 1;
  auto shown = [&](float v) { return sign * static_cast<double>(slope * v + intcp); };
  const char* what = measured ? "measured" : "simulated";
  n = std::clamp(n, 0, static_cast<int>(MAX_POINTS));
  if (t == Technique::SWV) {
    const SeriesStyle* styles[] = {&kForward, &kReverse, &kNet};
    std::vector<Series> three;
    for (const SeriesStyle* s : styles) {
      three.push_back({std::string(what) + " " + s->name, measured ? s->points : s->line, measured, {}});
    }
    for (int i = 2; i < n; i += 2) {
      const double x = potential_of(m.curves, t, i);
      three[0].points.push_back({x, shown(values[i - 1])});
      three[1].points.push_back({x, shown(values[i])});
      three[2].points.push_back({x, shown(values[i - 1] - values[i])});
    }
    for (Series& s : three) out.push_back(std::move(s));
    return;
  }
  Series s{what, measured ? kSingle.points : kSingle.line, measured, {}};
  // The places of the layout that hold no measurement are not drawn.
  for (int i = first_measured_point(m.par); i < n; ++i) {
    const double x = t == Technique::CA ? ca_time(i, m.par.ST) : m.curves.epot[i];
    s.points.push_back({x, shown(values[i])});
  }
  out.push_back(std::move(s));
}

// The x range of the data and the y range, over finite values only.
void data_range(const std::vector<Series>& all, double* x0, double* x1, double* y0, double* y1) {
  *x0 = *y0 = HUGE_VAL;
  *x1 = *y1 = -HUGE_VAL;
  for (const Series& s : all) {
    for (const Point& p : s.points) {
      // A point counts only when both coordinates are finite, the same test series uses to draw
      // it. If none passes, the limits stay inverted (+infinity, -infinity), which svg_figure
      // detects.
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      *x0 = std::min(*x0, p.x);
      *x1 = std::max(*x1, p.x);
      *y0 = std::min(*y0, p.y);
      *y1 = std::max(*y1, p.y);
    }
  }
}

// Text that goes into the file: &, < and > as entities.
std::string escaped(const std::string& s) {
  // One pass over the input, so the ampersand of an inserted entity is not escaped again. Quotes
  // stay as they are: the result suits element text, not attribute values.
  std::string out;
  for (char c : s) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out += c;
    }
  }
  return out;
}

class Figure {
 public:
  Figure(FigureAxis x, FigureAxis y, bool reversed_x) : x_(x), y_(y), reversed_(reversed_x) {}

  // Needs hi > lo, which figure_axis provides by widening flat ranges. Reversed, an axis of -200
  // .. 800 puts -200 at f = 1, the right edge 620, and 800 at the left edge 84.
  double px(double v) const {
    double f = (v - x_.lo) / (x_.hi - x_.lo);
    if (reversed_) f = 1 - f;
    return kLeft + f * (kRight - kLeft);
  }
  double py(double v) const { return kBottom - (v - y_.lo) / (y_.hi - y_.lo) * (kBottom - kTop); }

  std::string out;

  void frame(const std::string& x_title, const std::string& y_title, double x_scale, double y_scale) {
    out += "<g fill=\"none\" stroke=\"#000\" stroke-width=\"1\">\n";
    out += "<rect x=\"" + num(kLeft) + "\" y=\"" + num(kTop) + "\" width=\"" + num(kRight - kLeft) +
           "\" height=\"" + num(kBottom - kTop) + "\"/>\n";
    std::string labels;
    for (int k = 0;; ++k) {
      const double v = x_.lo + k * x_.step;
      if (v > x_.hi + x_.step * 1e-9) break;
      const double x = px(v);
      out += "<line x1=\"" + num(x) + "\" y1=\"" + num(kBottom) + "\" x2=\"" + num(x) + "\" y2=\"" +
             num(kBottom - 6) + "\"/>\n";
      labels += "<text x=\"" + num(x) + "\" y=\"" + num(kBottom + 18) + "\" text-anchor=\"middle\">" +
                figure_label(v * x_scale, x_.decimals) + "</text>\n";
    }
    for (int k = 0;; ++k) {
      const double v = y_.lo + k * y_.step;
      if (v > y_.hi + y_.step * 1e-9) break;
      const double y = py(v);
      out += "<line x1=\"" + num(kLeft) + "\" y1=\"" + num(y) + "\" x2=\"" + num(kLeft + 6) + "\" y2=\"" + num(y) +
             "\"/>\n";
      labels += "<text x=\"" + num(kLeft - 8) + "\" y=\"" + num(y + 4) + "\" text-anchor=\"end\">" +
                figure_label(v * y_scale, y_.decimals) + "</text>\n";
    }
    out += "</g>\n<g font-family=\"Helvetica, Arial, sans-serif\" font-size=\"13\" fill=\"#000\">\n";
    out += labels;
    out += "<text x=\"" + num((kLeft + kRight) / 2) + "\" y=\"" + num(kBottom + 44) +
           "\" text-anchor=\"middle\">" + x_title + "</text>\n";
    out += "<text transform=\"translate(24 " + num((kTop + kBottom) / 2) +
           ") rotate(-90)\" text-anchor=\"middle\">" + y_title + "</text>\n</g>\n";
  }

  // Measured markers are drawn whole, outside the clip of the lines: a point on the
  // edge of the box is not cut in half.
  void series(const Series& s) {
    if (s.measured) {
      out += "<g fill=\"" + std::string(s.colour) + "\" stroke=\"none\">\n";
      for (const Point& p : s.points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        out += "<circle cx=\"" + num(px(p.x)) + "\" cy=\"" + num(py(p.y)) + "\" r=\"1.6\"/>\n";
      }
      out += "</g>\n";
      return;
    }
    // A line, broken where a value is missing.
    out += "<g fill=\"none\" stroke=\"" + std::string(s.colour) +
           "\" stroke-width=\"1.4\" stroke-linejoin=\"round\">\n";
    std::string run;
    int in_run = 0;
    auto flush = [&] {
      // A run of one point has no segment to draw and is dropped.
      if (in_run > 1) out += "<polyline points=\"" + run + "\"/>\n";
      run.clear();
      in_run = 0;
    };
    for (const Point& p : s.points) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
        flush();
        continue;
      }
      if (in_run > 0) run += ' ';
      run += num(px(p.x)) + "," + num(py(p.y));
      ++in_run;
    }
    flush();
    out += "</g>\n";
  }

  void caption(const std::string& text) {
    if (text.empty()) return;
    out += "<text id=\"caption\" x=\"" + num(kLeft) + "\" y=\"" + num(kCaptionY) +
           "\" font-family=\"Helvetica, Arial, sans-serif\" font-size=\"12\" fill=\"#000\">" + escaped(text) +
           "</text>\n";
  }

  void legend(const std::vector<Series>& all) {
    out += "<g font-family=\"Helvetica, Arial, sans-serif\" font-size=\"12\">\n";
    double y = kTop + 16;
    const double x = kRight - 150;
    for (const Series& s : all) {
      if (s.measured) {
        out +=
            "<circle cx=\"" + num(x + 10) + "\" cy=\"" + num(y - 4) + "\" r=\"2.5\" fill=\"" + s.colour + "\"/>\n";
      } else {
        out += "<line x1=\"" + num(x) + "\" y1=\"" + num(y - 4) + "\" x2=\"" + num(x + 20) + "\" y2=\"" +
               num(y - 4) + "\" stroke=\"" + s.colour + "\" stroke-width=\"1.4\"/>\n";
      }
      out +=
          "<text x=\"" + num(x + 28) + "\" y=\"" + num(y) + "\" fill=\"#000\">" + escaped(s.label) + "</text>\n";
      y += 16;
    }
    out += "</g>\n";
  }

 private:
  FigureAxis x_, y_;
  bool reversed_;
};

const char* technique_name(Technique t) {
  switch (t) {
    case Technique::SWV: return "Square-wave voltammetry";
    case Technique::CA: return "Chronoamperometry";
    case Technique::SDC: return "Sampled DC polarography";
    default: return "Cyclic voltammetry";
  }
}

}  // namespace

// Rounds lo .. hi outward to multiples of a step of 1, 2 or 5 times a power of ten. For -0.2 ..
// 0.8 and 8 ticks, raw is 0.125, power 0.1 and mantissa 1.25, so the step is 0.2, the limits stay
// and labels get one decimal. The tick count is an aim, not an exact result.
FigureAxis figure_axis(double lo, double hi, int ticks) {
  FigureAxis a;
  // Unusable limits collapse to zero and then take the flat branch, giving -1 .. 1.
  if (!std::isfinite(lo) || !std::isfinite(hi) || hi < lo) lo = hi = 0;
  // Without this a zero span would reach log10 below. The test is relative, so a span lost in
  // rounding noise counts as flat too; 5 .. 5 becomes 4.5 .. 5.5.
  if (hi - lo <= std::fabs(hi) * 1e-9 || hi == lo) {
    // A flat range: a width around its value.
    const double half = lo != 0 ? std::fabs(lo) * 0.1 : 1;
    lo -= half;
    hi += half;
  }
  const double raw = (hi - lo) / std::max(ticks, 1);
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  const double mantissa = raw / power;
  a.step = (mantissa <= 1 ? 1 : mantissa <= 2 ? 2 : mantissa <= 5 ? 5 : 10) * power;
  // The slack keeps a limit already on a multiple from moving out a whole step: 0.6 / 0.2 comes
  // out just under 3 and would otherwise floor to 2.
  a.lo = std::floor(lo / a.step + 1e-9) * a.step;
  a.hi = std::ceil(hi / a.step - 1e-9) * a.step;
  // A step of 0.05 has a logarithm near -1.3, floored to -2, so two decimals; a step of 20 would
  // give -1 and is held at 0.
  a.decimals = std::max(0, static_cast<int>(-std::floor(std::log10(a.step) + 1e-9)));
  return a;
}

std::string figure_label(double v, int decimals) {
  char buf[64];
  // The magnitude is printed alone so that the sign can be added as a typographic minus. At one
  // decimal, -0.04 prints as 0.0 and returns without one.
  std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(v));
  // Zero at the label's precision has no sign.
  if (v >= 0 || std::strtod(buf, nullptr) == 0) return buf;
  return std::string("\u2212") + buf;
}

CurrentUnit current_unit(double largest) {
  static const CurrentUnit units[] = {{0, "A"}, {-3, "mA"}, {-6, "\u00B5A"}, {-9, "nA"}, {-12, "pA"}, {-15, "fA"}};
  for (const CurrentUnit& u : units) {
    // A limit a hair below the power in 32-bit reals (1e-6f) still takes its prefix.
    if (largest * (1 + 1e-6) >= std::pow(10.0, u.exponent)) return u;
  }
  return units[5];
}

std::string svg_figure(const Model& m, const FigureStyle& style) {
  const ExperimentParameters& p = m.par;
  const bool fit = !is_simulation_mode(m.mode) && m.curves.nexp > 0;
  std::vector<Series> all;
  if (fit) add_curve(all, m, m.curves.iexp, m.curves.nexp, true, false, style.iupac);
  add_curve(all, m, m.curves.isim, p.NP, false, fit, style.iupac);

  double x0, x1, y0, y1;
  data_range(all, &x0, &x1, &y0, &y1);
  if (!(x0 <= x1)) x0 = x1 = 0;
  if (!(y0 <= y1)) y0 = y1 = 0;
  const bool ca = p.technique == Technique::CA;
  // Potentials in V once the scan is wide enough for the labels to need no more
  // than a few decimals; mV otherwise.
  const bool volts = !ca && x1 - x0 >= 300;
  const double x_scale = ca ? 1 : (volts ? 1e-3 : 1);
  FigureAxis xa = figure_axis(x0 * x_scale, x1 * x_scale, 8);
  xa.lo /= x_scale;
  xa.hi /= x_scale;
  xa.step /= x_scale;
  const CurrentUnit unit = current_unit(std::max(std::fabs(y0), std::fabs(y1)));
  const double y_scale = std::pow(10.0, -unit.exponent);
  FigureAxis ya = figure_axis(y0 * y_scale, y1 * y_scale, 6);
  ya.lo /= y_scale;
  ya.hi /= y_scale;
  ya.step /= y_scale;

  // Potentials fall to the right as on the screen, or rise in the IUPAC orientation;
  // time always rises.
  Figure f(xa, ya, !ca && !style.iupac);
  f.out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  f.out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + num(kWidth) + "\" height=\"" +
           num(kHeight) + "\" viewBox=\"0 0 " + num(kWidth) + " " + num(kHeight) + "\">\n";
  f.out += std::string("<title>") + technique_name(p.technique) + "</title>\n";
  f.out += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
  f.frame(ca ? "<tspan font-style=\"italic\">t</tspan> / s"
             : std::string("<tspan font-style=\"italic\">E</tspan> / ") + (volts ? "V" : "mV"),
          std::string("<tspan font-style=\"italic\">I</tspan> / ") + unit.symbol, x_scale, y_scale);
  f.out += "<g clip-path=\"url(#plot)\">\n";
  for (const Series& s : all) {
    if (!s.measured) f.series(s);
  }
  f.out += "</g>\n";
  for (const Series& s : all) {
    if (s.measured) f.series(s);
  }
  f.out += "<defs><clipPath id=\"plot\"><rect x=\"" + num(kLeft) + "\" y=\"" + num(kTop) + "\" width=\"" +
           num(kRight - kLeft) + "\" height=\"" + num(kBottom - kTop) + "\"/></clipPath></defs>\n";
  f.legend(all);
  f.caption(style.caption);
  f.out += "</svg>\n";
  return f.out;
}

const char* figure_extension(FigureFormat f) {
  switch (f) {
    case FigureFormat::Png: return ".png";
    case FigureFormat::Pdf: return ".pdf";
    default: return ".svg";
  }
}

void put_figure(const Model& m, const std::string& path, const FigureStyle& style) {
  const std::string text = svg_figure(m, style);
  AtomicFile out;
  if (!out.open(path)) fatal_error("Unable to write figure file [%s].", path.c_str());
  if (style.format == FigureFormat::Svg) {
    std::fwrite(text.data(), 1, text.size(), out.file());
  } else if (!render_figure(text, style.format, out.file())) {
    fatal_error("Unable to write figure file [%s].", path.c_str());
  }
  if (!out.commit()) fatal_error("Unable to write figure file [%s].", path.c_str());
}

}  // namespace zan
