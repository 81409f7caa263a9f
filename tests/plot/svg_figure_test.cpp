#include "plot/svg_figure.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "tests/engine/sim_fixture.h"

namespace zan {
namespace {

TEST(FigureAxis, RoundTicksOverTheData) {
  const struct {
    double lo, hi;
    int ticks;
    double step, axis_lo, axis_hi;
    int decimals;
  } cases[] = {
      {-1.0, 0.0, 8, 0.2, -1.0, 0.0, 1},   // a CV of 0 .. -1 V
      {-2.7, 3.45, 6, 2, -4, 4, 0},        // microamperes
      {-0.09, 1.0, 8, 0.2, -0.2, 1.0, 1},  // a CA from its first rest point
      {0.00013, 0.00081, 6, 0.0002, 0.0, 0.001, 4},
      {5, 5, 6, 0.2, 4.4, 5.6, 1},  // flat: a tenth of the value each way
      {0, 0, 6, 0.5, -1, 1, 1},     // nothing at all
  };
  for (const auto& c : cases) {
    FigureAxis a = figure_axis(c.lo, c.hi, c.ticks);
    EXPECT_NEAR(a.step, c.step, c.step * 1e-9) << c.lo << " " << c.hi;
    EXPECT_NEAR(a.lo, c.axis_lo, c.step * 1e-9) << c.lo << " " << c.hi;
    EXPECT_NEAR(a.hi, c.axis_hi, c.step * 1e-9) << c.lo << " " << c.hi;
    EXPECT_EQ(a.decimals, c.decimals) << c.lo << " " << c.hi;
  }
}

TEST(FigureAxis, LabelsAndUnits) {
  const struct {
    double v;
    int decimals;
    const char* label;
  } labels[] = {
      {-0.2, 1, "\u22120.2"}, {0.4, 1, "0.4"}, {-0.0, 1, "0.0"}, {-0.04, 1, "0.0"}, {-3, 0, "\u22123"},
  };
  for (const auto& l : labels) EXPECT_EQ(figure_label(l.v, l.decimals), l.label) << l.v;
  const struct {
    double largest;
    int exponent;
    const char* symbol;
  } units[] = {
      {3.4e-6, -6, "\u00B5A"}, {1e-9, -9, "nA"}, {9.99e-7, -9, "nA"}, {2.0, 0, "A"}, {0.0, -15, "fA"},
  };
  for (const auto& u : units) {
    CurrentUnit c = current_unit(u.largest);
    EXPECT_EQ(c.exponent, u.exponent) << u.largest;
    EXPECT_STREQ(c.symbol, u.symbol) << u.largest;
  }
}

// What a reader of the figure sees: tick labels at their positions, the lines and the
// points, and the legend.
struct ReadFigure {
  std::map<double, double> x_ticks, y_ticks;  // position -> value
  std::vector<std::vector<std::pair<double, double>>> lines;
  int points = 0;
  std::vector<std::string> legend, titles;
};

double label_value(std::string s) {
  bool minus = s.rfind("\u2212", 0) == 0;
  if (minus) s = s.substr(3);
  return (minus ? -1 : 1) * std::strtod(s.c_str(), nullptr);
}

ReadFigure read_figure(const std::string& svg) {
  ReadFigure f;
  std::smatch m;
  const std::regex tick(R"re(<text x="([-0-9.]+)" y="([-0-9.]+)" text-anchor="(middle|end)">([^<]*)</text>)re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), tick); it != std::sregex_iterator(); ++it) {
    double x = std::stod((*it)[1]), y = std::stod((*it)[2]);
    if ((*it)[3] == "middle" && y > 430 && y < 440) f.x_ticks[x] = label_value((*it)[4]);
    if ((*it)[3] == "end") f.y_ticks[y - 4] = label_value((*it)[4]);
  }
  // The points of a polyline are found without a regex: the C++ library matches
  // [^"]* one recursion per character, and thousands of points overflow the stack of
  // a sanitizer build.
  const std::string opening = "<polyline points=\"";
  for (size_t at = svg.find(opening); at != std::string::npos; at = svg.find(opening, at)) {
    at += opening.size();
    const size_t close = svg.find("\"/>", at);
    if (close == std::string::npos) break;
    std::vector<std::pair<double, double>> pts;
    std::string p = svg.substr(at, close - at);
    const char* c = p.c_str();
    while (*c) {
      char* end;
      double x = std::strtod(c, &end);
      double y = std::strtod(end + 1, &end);
      pts.push_back({x, y});
      c = end;
      while (*c == ' ') ++c;
    }
    f.lines.push_back(pts);
  }
  const std::regex circle(R"re(<circle cx="[-0-9.]+" cy="[-0-9.]+" r="1.6"/>)re");
  f.points = static_cast<int>(
      std::distance(std::sregex_iterator(svg.begin(), svg.end(), circle), std::sregex_iterator()));
  const std::regex legend(R"re(<text x="[-0-9.]+" y="[-0-9.]+" fill="#000">([^<]*)</text>)re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), legend); it != std::sregex_iterator(); ++it)
    f.legend.push_back((*it)[1]);
  const std::regex title(R"re(<tspan font-style="italic">(.)</tspan> / ([^<]*)</text>)re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), title); it != std::sregex_iterator(); ++it)
    f.titles.push_back(std::string((*it)[1]) + " / " + std::string((*it)[2]));
  return f;
}

// A position read back as a value, through the two outermost ticks of an axis.
double value_at(const std::map<double, double>& ticks, double position) {
  const auto& [p0, v0] = *ticks.begin();
  const auto& [p1, v1] = *ticks.rbegin();
  return v0 + (position - p0) * (v1 - v0) / (p1 - p0);
}

bool xmllint_present() { return std::system("command -v xmllint > /dev/null 2>&1") == 0; }

// Whether the text is well-formed XML, by xmllint (the "figures" set-up group).
bool well_formed(const std::string& svg) {
  const std::filesystem::path p =
      std::filesystem::temp_directory_path() / ("zan_figure_" + std::to_string(::getpid()) + ".svg");
  std::ofstream(p, std::ios::binary) << svg;
  const int status = std::system(("xmllint --noout '" + p.string() + "' 2>/dev/null").c_str());
  std::filesystem::remove(p);
  return status == 0;
}

// The bundled example's CV simulated in simulation mode: a finished plot with no
// measured curve.
std::unique_ptr<test::SimFixture> finished_cv() {
  auto f = std::make_unique<test::SimFixture>();
  f->model.mode = FileKind::Mechanism;
  f->simulate();
  return f;
}

std::filesystem::path scratch_folder(const std::string& prefix) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

TEST(SvgFigure, ACyclicVoltammogramReadsBackAsItsPeak) {
  auto fixture = finished_cv();
  test::SimFixture& f = *fixture;
  const std::string svg = svg_figure(f.model);
  if (xmllint_present()) {
    EXPECT_TRUE(well_formed(svg));
  }
  ReadFigure r = read_figure(svg);
  EXPECT_EQ(r.titles, (std::vector<std::string>{"E / V", "I / \u00B5A"}));
  EXPECT_EQ(r.legend, (std::vector<std::string>{"simulated"}));
  EXPECT_EQ(r.points, 0);
  ASSERT_EQ(r.lines.size(), 1u);
  ASSERT_EQ(static_cast<int>(r.lines[0].size()), f.NP());
  // Potentials run as on the screen: 0 V on the left.
  EXPECT_EQ(r.x_ticks.begin()->second, 0.0);
  EXPECT_EQ(r.x_ticks.rbegin()->second, -1.0);
  // The highest point of the line is the reduction peak: at the simulated peak's
  // potential and current, which lie some 9 % below Randles-Sevcik for this
  // staircase (2 mV steps sampled at their end).
  auto top = std::min_element(r.lines[0].begin(), r.lines[0].end(),
                              [](const auto& a, const auto& b) { return a.second < b.second; });
  const double e_peak = value_at(r.x_ticks, top->first);          // V
  const double i_peak = value_at(r.y_ticks, top->second) * 1e-6;  // A
  const int k = static_cast<int>(std::max_element(f.isim(), f.isim() + f.NP()) - f.isim());
  EXPECT_NEAR(e_peak, f.epot()[k] / 1000.0, 0.002);
  EXPECT_NEAR(i_peak, f.isim()[k], 0.005 * f.isim()[k]);
  const double rs = test::randles_sevcik(0.01, 1.0, 1e-5, 0.2, 298.15);
  EXPECT_GT(i_peak, 0.87 * rs);
  EXPECT_LT(i_peak, 0.95 * rs);
  EXPECT_NEAR(e_peak, -0.5285, 0.012);  // E - 1.109 RT/F, shifted a little by the staircase
}

TEST(SvgFigure, AFitShowsTheMeasuredPointsAndTheScaledSimulation) {
  test::SimFixture f;
  f.simulate();
  Model& m = f.model;
  m.curves.nexp = m.par.NP;
  for (int j = 0; j < m.par.NP; ++j) m.curves.iexp[j] = 2 * m.curves.isim[j] + 1e-6f;
  m.scale.slope = 2;
  m.scale.intcp = 1e-6f;
  ReadFigure r = read_figure(svg_figure(m));
  EXPECT_EQ(r.legend, (std::vector<std::string>{"measured", "simulated"}));
  EXPECT_EQ(r.points, m.curves.nexp);
  ASSERT_EQ(r.lines.size(), 1u);
  auto top = std::min_element(r.lines[0].begin(), r.lines[0].end(),
                              [](const auto& a, const auto& b) { return a.second < b.second; });
  const float peak = *std::max_element(m.curves.isim, m.curves.isim + m.par.NP);
  EXPECT_NEAR(value_at(r.y_ticks, top->second) * 1e-6, 2 * peak + 1e-6, 0.01 * peak);
}

// The places of the layout that hold no measurement (point 0 of a stored later cycle,
// a CA's lead-in) are neither measured markers nor points of the simulated line, and
// a wild value there moves no axis.
TEST(SvgFigure, PlacesThatHoldNoMeasurementAreNotDrawn) {
  struct Case {
    const char* what;
    Technique technique;
    int16_t NC, SC;
    int skipped;  // points before the first measurement
  } cases[] = {
      {"CV, cycle 2 of 2 stored", Technique::CV, 2, 2, 1},
      {"CV, one cycle", Technique::CV, 1, 1, 0},
      {"CA", Technique::CA, 1, 1, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::SimFixture f;
    Model& m = f.model;
    m.par.technique = c.technique;
    m.par.NC = c.NC;
    m.par.SC = c.SC;
    if (c.technique == Technique::CA) {
      m.par.V1 = -1000;
      m.par.VD = 0.2f;
    }
    f.simulate();
    const int np = f.NP();
    m.curves.nexp = static_cast<int16_t>(np);
    for (int j = 0; j < np; ++j) m.curves.iexp[j] = m.curves.isim[j];
    const float largest = *std::max_element(m.curves.isim, m.curves.isim + np,
                                            [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    for (int j = 0; j < c.skipped; ++j) m.curves.iexp[j] = m.curves.isim[j] = 1e3f;
    const ReadFigure r = read_figure(svg_figure(m));
    EXPECT_EQ(r.points, np - c.skipped);
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(static_cast<int>(r.lines[0].size()), np - c.skipped);
    // The current axis spans the curve (microamperes), not the 1 kA left out.
    ASSERT_EQ(r.titles.size(), 2u);
    EXPECT_EQ(r.titles[1], std::string("I / ") + current_unit(std::fabs(largest)).symbol);
    EXPECT_STREQ(current_unit(std::fabs(largest)).symbol, "\u00B5A");
  }
}

TEST(SvgFigure, SquareWaveShowsItsThreeCurrentsAndChronoamperometryItsTime) {
  test::SimFixture swv;
  swv.model.mode = FileKind::Mechanism;
  swv.model.par.technique = Technique::SWV;
  swv.simulate();
  ReadFigure r = read_figure(svg_figure(swv.model));
  EXPECT_EQ(r.legend, (std::vector<std::string>{"simulated forward", "simulated reverse", "simulated net"}));
  ASSERT_EQ(r.lines.size(), 3u);
  for (const auto& line : r.lines) EXPECT_EQ(static_cast<int>(line.size()), (swv.NP() - 1) / 2);

  test::SimFixture ca;
  ca.model.mode = FileKind::Mechanism;
  ca.model.par.technique = Technique::CA;
  ca.model.par.V1 = -1000;
  ca.model.par.VD = 1.0f;
  ca.simulate();
  const std::string svg = svg_figure(ca.model);
  r = read_figure(svg);
  EXPECT_EQ(r.titles[0], "t / s");
  ASSERT_EQ(r.lines.size(), 1u);
  // Time runs to the right; the ten lead-in points at IP are no samples and are not
  // drawn: the line starts with the first current after the step, one ST after t = 0,
  // and ends at T1.
  EXPECT_EQ(static_cast<int>(r.lines[0].size()), ca.NP() - 10);
  EXPECT_NEAR(value_at(r.x_ticks, r.lines[0][0].first), 0.01, 0.002);
  EXPECT_NEAR(value_at(r.x_ticks, r.lines[0].back().first), 1.0, 0.002);
  if (xmllint_present()) {
    EXPECT_TRUE(well_formed(svg));
  }
}

TEST(SvgFigure, IsSavedThroughATemporaryFileAndAFailureIsFatal) {
  const std::filesystem::path dir = scratch_folder("zan_figures_");
  auto f = finished_cv();
  const std::filesystem::path target = dir / "cv.svg";
  std::ofstream(target) << "old";
  put_figure(f->model, target.string());
  std::ifstream in(target, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(written, svg_figure(f->model));
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);  // no temporary file left beside it
  EXPECT_THROW(put_figure(f->model, (dir / "missing" / "cv.svg").string()), FatalError);
  std::filesystem::remove_all(dir);
}

// Headless Chromium (the "figures" group of tools/setup.sh installs it, so that this
// never passes over in CI) in a profile folder of its own, without the services a
// desktop browser starts; --no-sandbox only where the tests run as root, which the
// sandbox refuses.
std::string chromium() {
  for (const char* b : {"chromium", "chromium-browser", "google-chrome"}) {
    if (std::system((std::string("command -v ") + b + " > /dev/null 2>&1").c_str()) == 0) return b;
  }
  return "";
}

std::string chromium_command(const std::string& browser, const std::filesystem::path& profile) {
  return browser + " --headless --disable-gpu --no-first-run --disable-background-networking" +
         " --disable-component-update --disable-sync --user-data-dir='" + profile.string() + "'" +
         (::geteuid() == 0 ? " --no-sandbox" : "") + " --hide-scrollbars --force-device-scale-factor=1";
}

struct Shot {
  bool ok = false;
  unsigned width = 0, height = 0;
  std::vector<uint8_t> rgb;
  // The colour at (x, y) in page units.
  std::array<int, 3> at(int x, int y) const {
    const size_t k = (static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 3;
    return {rgb[k], rgb[k + 1], rgb[k + 2]};
  }
};

Shot read_shot(const std::string& path) {
  Shot s;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return s;
  png.format = PNG_FORMAT_RGB;
  s.width = png.width;
  s.height = png.height;
  s.rgb.resize(PNG_IMAGE_SIZE(png));
  s.ok = png_image_finish_read(&png, nullptr, s.rgb.data(), 0, nullptr) != 0;
  return s;
}

std::array<int, 3> hex_colour(const char* hex) {
  const unsigned long v = std::strtoul(hex + 1, nullptr, 16);
  return {static_cast<int>(v >> 16), static_cast<int>((v >> 8) & 255), static_cast<int>(v & 255)};
}

// Whether a pixel of the colour (within the smoothing of anti-aliasing) lies within
// two units of (x, y).
bool colour_near(const Shot& s, double x, double y, std::array<int, 3> want) {
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      const int px = static_cast<int>(std::lround(x)) + dx, py = static_cast<int>(std::lround(y)) + dy;
      if (px < 0 || py < 0 || px >= static_cast<int>(s.width) || py >= static_cast<int>(s.height)) continue;
      const auto c = s.at(px, py);
      if (std::abs(c[0] - want[0]) + std::abs(c[1] - want[1]) + std::abs(c[2] - want[2]) < 60) return true;
    }
  }
  return false;
}

// The dark pixels of a band of rows: where text is drawn.
int dark_pixels(const Shot& s, int y0, int y1, int x0, int x1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const auto c = s.at(x, y);
      n += c[0] + c[1] + c[2] < 200;
    }
  return n;
}

// Every kind of figure as Chromium draws it: each curve's colour lies where the
// figure's own coordinates put its data (the extreme point of every line, the markers
// of a measured curve), and the caption is drawn under the plot with its text.
TEST(SvgFigure, EveryKindOfFigureIsDrawnByHeadlessChromium) {
  const std::string browser = chromium();
  ASSERT_FALSE(browser.empty()) << "no headless Chromium: tools/setup.sh figures installs it";
  const std::filesystem::path dir = scratch_folder("zan_browser_");

  struct Kind {
    const char* name;
    Technique technique;
    bool fit, iupac;
    std::vector<const char*> colours;  // of the lines, in the figure's order
  } kinds[] = {
      {"cv", Technique::CV, false, false, {"#0072B2"}},
      {"cv_fit", Technique::CV, true, false, {"#0072B2"}},
      {"cv_iupac", Technique::CV, false, true, {"#0072B2"}},
      {"swv", Technique::SWV, false, false, {"#D55E00", "#0072B2", "#009E73"}},
      {"ca", Technique::CA, false, false, {"#0072B2"}},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    test::SimFixture f;
    Model& m = f.model;
    m.mode = k.fit ? FileKind::Sim : FileKind::Mechanism;
    m.par.technique = k.technique;
    if (k.technique == Technique::CA) {
      m.par.V1 = -1000;
      m.par.VD = 0.5f;
    }
    f.simulate();
    if (k.fit) {
      m.curves.nexp = m.par.NP;
      // Measured a little off the scaled simulation, so that its markers leave the
      // line in sight.
      for (int j = 0; j < m.par.NP; ++j) m.curves.iexp[j] = 0.9f * m.curves.isim[j] + 3e-7f;
      m.scale.slope = 0.9f;
      m.scale.intcp = 0;
    }
    FigureStyle style;
    style.iupac = k.iupac;
    style.caption = std::string(k.name) + ".sim, CV, cycle 1";
    const std::string svg = svg_figure(m, style);
    const std::filesystem::path file = dir / (std::string(k.name) + ".svg");
    std::ofstream(file, std::ios::binary) << svg;
    const std::string shot = (dir / (std::string(k.name) + ".png")).string();
    const std::filesystem::path profile = dir / (std::string("profile_") + k.name);
    const std::string base = chromium_command(browser, profile);
    ASSERT_EQ(std::system((base + " --window-size=640,500 --screenshot='" + shot + "' 'file://" + file.string() +
                           "' > /dev/null 2>&1")
                              .c_str()),
              0);
    const Shot s = read_shot(shot);
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.width, 640u);
    ASSERT_EQ(s.height, 500u);

    const ReadFigure r = read_figure(svg);
    ASSERT_EQ(r.lines.size(), k.colours.size());
    // A point of a line that a line drawn after it (or the markers) covers is not
    // looked at.
    auto covered = [&](size_t n, std::pair<double, double> p) {
      for (size_t later = n + 1; later < r.lines.size(); ++later) {
        for (const auto& q : r.lines[later]) {
          if (std::hypot(q.first - p.first, q.second - p.second) < 4) return true;
        }
      }
      return false;
    };
    for (size_t n = 0; n < r.lines.size(); ++n) {
      // The lowest and the highest point of each line, and its middle one.
      const auto& line = r.lines[n];
      auto [lo, hi] = std::minmax_element(line.begin(), line.end(),
                                          [](const auto& a, const auto& b) { return a.second < b.second; });
      int looked = 0;
      for (const auto& p : {*lo, *hi, line[line.size() / 2]}) {
        if (covered(n, p)) continue;
        ++looked;
        EXPECT_TRUE(colour_near(s, p.first, p.second, hex_colour(k.colours[n])))
            << k.colours[n] << " at " << p.first << "," << p.second;
      }
      EXPECT_GE(looked, 1) << k.colours[n];
    }
    if (k.fit) {
      // The measured markers in black, whole: the first one on the frame's edge too.
      const std::regex circle(R"re(<circle cx="([-0-9.]+)" cy="([-0-9.]+)" r="1.6"/>)re");
      std::smatch c;
      ASSERT_TRUE(std::regex_search(svg, c, circle));
      EXPECT_TRUE(colour_near(s, std::stod(c[1]), std::stod(c[2]), {0, 0, 0}));
      // The first point (0 V) sits on the left edge, x = 84: its marker reaches out of
      // the box, black in the column left of the frame line (which alone greys it).
      ASSERT_EQ(std::stod(c[1]), 84.0);
      const auto outside = s.at(83, static_cast<int>(std::lround(std::stod(c[2]))));
      EXPECT_LT(outside[0] + outside[1] + outside[2], 150);
    }
    if (k.iupac) {
      // Potentials rise to the right: the first point (0 V) on the right edge.
      EXPECT_GT(r.lines[0].front().first, 600);
    }
    // The caption: text drawn in its band under the x title, and the words Chromium
    // holds for it.
    EXPECT_GT(dark_pixels(s, 478, 494, 84, 300), 40);
    EXPECT_EQ(dark_pixels(s, 478, 494, 400, 640), 0);
    const std::string dom = (dir / (std::string(k.name) + ".dom")).string();
    ASSERT_EQ(
        std::system((base + " --dump-dom 'file://" + file.string() + "' > '" + dom + "' 2>/dev/null").c_str()), 0);
    std::ifstream in(dom);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find(">" + style.caption + "</text>"), std::string::npos) << text.substr(0, 300);
  }
  std::filesystem::remove_all(dir);
}

// PNG and PDF are the same figure rendered by librsvg and cairo: a PNG of twice the
// page's size with the curve's colour where the SVG puts it, a PDF of one page.
TEST(SvgFigure, PngAndPdfFiguresAreTheSvgRendered) {
  ASSERT_TRUE(figure_format_available(FigureFormat::Png)) << "built without librsvg (tools/setup.sh figures)";
  const std::filesystem::path dir = scratch_folder("zan_rendered_");
  auto f = finished_cv();
  FigureStyle style;
  style.caption = "revers.sim, CV, cycle 1";
  style.format = FigureFormat::Png;
  put_figure(f->model, (dir / "cv.png").string(), style);
  const Shot s = read_shot((dir / "cv.png").string());
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.width, 1280u);
  EXPECT_EQ(s.height, 1000u);
  const ReadFigure r = read_figure(svg_figure(f->model, style));
  ASSERT_EQ(r.lines.size(), 1u);
  auto top = std::min_element(r.lines[0].begin(), r.lines[0].end(),
                              [](const auto& a, const auto& b) { return a.second < b.second; });
  EXPECT_TRUE(colour_near(s, 2 * top->first, 2 * top->second, hex_colour("#0072B2")));
  EXPECT_GT(dark_pixels(s, 2 * 478, 2 * 494, 2 * 84, 2 * 300), 100);  // the caption

  style.format = FigureFormat::Pdf;
  put_figure(f->model, (dir / "cv.pdf").string(), style);
  std::ifstream in(dir / "cv.pdf", std::ios::binary);
  const std::string pdf((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  EXPECT_NE(pdf.find("/Type /Page"), std::string::npos);
  EXPECT_NE(pdf.find("/MediaBox [ 0 0 480 375 ]"), std::string::npos);  // 640 x 500 px in points
  EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zan
