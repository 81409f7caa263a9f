#include "plot/svg_figure.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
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
  const struct { double lo, hi; int ticks; double step, axis_lo, axis_hi; int decimals; } cases[] = {
      {-1.0, 0.0, 8, 0.2, -1.0, 0.0, 1},        // a CV of 0 .. -1 V
      {-2.7, 3.45, 6, 2, -4, 4, 0},             // microamperes
      {-0.09, 1.0, 8, 0.2, -0.2, 1.0, 1},       // a CA from its first rest point
      {0.00013, 0.00081, 6, 0.0002, 0.0, 0.001, 4},
      {5, 5, 6, 0.2, 4.4, 5.6, 1},              // flat: a tenth of the value each way
      {0, 0, 6, 0.5, -1, 1, 1},                 // nothing at all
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
  const struct { double v; int decimals; const char* label; } labels[] = {
      {-0.2, 1, "\u22120.2"}, {0.4, 1, "0.4"}, {-0.0, 1, "0.0"}, {-0.04, 1, "0.0"}, {-3, 0, "\u22123"},
  };
  for (const auto& l : labels) EXPECT_EQ(figure_label(l.v, l.decimals), l.label) << l.v;
  const struct { double largest; int exponent; const char* symbol; } units[] = {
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
  f.points = static_cast<int>(std::distance(std::sregex_iterator(svg.begin(), svg.end(), circle), std::sregex_iterator()));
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
  const double e_peak = value_at(r.x_ticks, top->first);           // V
  const double i_peak = value_at(r.y_ticks, top->second) * 1e-6;   // A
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

// Where a headless browser is installed, the figure is opened and drawn by it. CI
// does not install one: the test then says so and passes over.
TEST(SvgFigure, OpensInAHeadlessBrowserWhereOneIsInstalled) {
  std::string browser;
  for (const char* b : {"chromium", "chromium-browser", "google-chrome"}) {
    if (std::system((std::string("command -v ") + b + " > /dev/null 2>&1").c_str()) == 0) {
      browser = b;
      break;
    }
  }
  if (browser.empty()) GTEST_SKIP() << "no headless browser installed";
  const std::filesystem::path dir = scratch_folder("zan_browser_");
  auto f = finished_cv();
  put_figure(f->model, (dir / "cv.svg").string());
  const std::string shot = (dir / "shot.png").string();
  const std::string command = browser + " --headless --no-sandbox --disable-gpu --window-size=640,480 --screenshot='" +
                              shot + "' 'file://" + (dir / "cv.svg").string() + "' > /dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_GT(std::filesystem::exists(shot) ? std::filesystem::file_size(shot) : 0, 1000u);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zan
