#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "files/curve_file.h"
#include "main/fatal_error.h"

namespace zan {
namespace {

class CurveFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("zan_curve_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string path_of(const std::string& name) const { return (dir / name).string(); }
  static std::string bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void write(const std::string& path, const std::string& b) {
    std::ofstream(path, std::ios::binary) << b;
  }
  /// The message a reader ends the program with, or "" when it returns.
  template <class F>
  static std::string fatal_message(F&& f) {
    try {
      f();
    } catch (const FatalError& e) {
      return e.what();
    }
    return "";
  }

  /// Three points of a curve with currents that print exactly.
  void three_points(Technique t) {
    m->par.technique = t;
    m->par.NP = 3;
    m->par.ST = 0.01;
    const int16_t e[3] = {0, -2, -4};
    const float i[3] = {0.5f, 0.25f, -1.5f};
    for (int k = 0; k < 3; ++k) {
      m->curves.epot[k] = e[k];
      m->curves.isim[k] = i[k];
    }
  }

  /// The default programme of 1001 points with a current on it.
  void default_cv_curve() {
    m->par.NP = 1001;
    for (int k = 0; k < 1001; ++k) {
      m->curves.epot[k] = static_cast<int16_t>(k <= 500 ? -2 * k : -2000 + 2 * k);
      m->curves.isim[k] = static_cast<float>(1e-6 * std::sin(k * 0.01) + 3e-9 * k);
    }
  }

  std::filesystem::path dir;
  std::unique_ptr<Model> m = std::make_unique<Model>();
};

TEST_F(CurveFileTest, AsciiLayoutOfEachTechnique) {
  struct Case { Technique t; const char* expect; } cases[] = {
      {Technique::CV,
       "/* ASCII E i t */\r\n0.000 1.125000E+00 0\r\n-0.002 6.250000E-01 0.01\r\n"
       "-0.004 -2.875000E+00 0.02\r\nEND\r\n"},
      {Technique::SDC,
       "/* ASCII E i t */\r\n0.000 1.125000E+00 0\r\n-0.002 6.250000E-01 0.01\r\n"
       "-0.004 -2.875000E+00 0.02\r\nEND\r\n"},
      // Two pulses per step: the times go by half steps.
      {Technique::SWV,
       "/* ASCII E i t */\r\n0.000 1.125000E+00 0\r\n-0.002 6.250000E-01 0.005\r\n"
       "-0.004 -2.875000E+00 0.01\r\nEND\r\n"},
      // Nine points before the step at time 0, and no END line.
      {Technique::CA,
       "/* ASCII E i t */\r\n0.000 1.125000E+00 -0.09\r\n-0.002 6.250000E-01 -0.08\r\n"
       "-0.004 -2.875000E+00 -0.07\r\n"},
  };
  m->scale.slope = 2;
  m->scale.intcp = 0.125f;
  for (const auto& c : cases) {
    three_points(c.t);
    const std::string path = path_of("curve.prn");
    put_curve(*m, path);
    EXPECT_EQ(bytes(path), c.expect) << static_cast<int>(c.t);
  }
}

TEST_F(CurveFileTest, OnlyAnExactLowerCaseSimExtensionIsBinary) {
  three_points(Technique::CV);
  for (const char* name : {"x.SIM", "x.Sim", "x.sim.prn", "x.prn", "noext"}) {
    put_curve(*m, path_of(name));
    EXPECT_EQ(bytes(path_of(name)).substr(0, 19), "/* ASCII E i t */\r\n") << name;
  }
  // The extension is that of the last path component.
  std::filesystem::create_directories(dir / "run.sim");
  put_curve(*m, path_of("run.sim/x"));
  EXPECT_EQ(bytes(path_of("run.sim/x")).substr(0, 19), "/* ASCII E i t */\r\n");
}

TEST_F(CurveFileTest, AsciiReadsBackTheWrittenCurve) {
  default_cv_curve();
  m->scale.slope = 1.5f;
  m->scale.intcp = -2e-7f;
  const std::string path = path_of("back.prn");
  put_curve(*m, path);
  auto r = std::make_unique<Model>();
  get_ascii(*r, path);
  ASSERT_EQ(r->curves.nexp, 1001);
  for (int k = 0; k < 1001; ++k) {
    ASSERT_EQ(r->curves.epot[k], m->curves.epot[k]) << k;
    const float written = 1.5f * m->curves.isim[k] + -2e-7f;
    // "%E" keeps seven significant digits.
    ASSERT_NEAR(r->curves.iexp[k], written, 1e-6 * std::fabs(written) + 1e-20) << k;
  }
  // The settings are not the reader's business.
  EXPECT_EQ(r->par.NP, 1001);
  EXPECT_EQ(r->par.technique, Technique::CV);
}

TEST_F(CurveFileTest, ChronoamperometryReadsBackEveryPointWithoutEnd) {
  three_points(Technique::CA);
  const std::string path = path_of("ca.prn");
  put_curve(*m, path);
  get_ascii(*m, path);
  EXPECT_EQ(m->curves.nexp, 3);
  EXPECT_EQ(m->curves.iexp[2], -1.5f);
  EXPECT_EQ(m->curves.epot[2], -4);
}

TEST_F(CurveFileTest, AsciiColumnsInAnyOrder) {
  struct Case { const char* title; int i_col; int e_col; } cases[] = {
      {"/* ASCII i E - */", 0, 1}, {"/* ASCII t E i */", 2, 1},
      {"/* ASCII E i t */", 1, 0}, {"/* ASCII iE- */", 0, 1},  // "%c %c %c": no blanks needed
      {"/* ASCII i t E extra words */", 0, 2},
  };
  for (const auto& c : cases) {
    const double cols[2][3] = {{-0.25, 0.125, 0.5}, {2.5e-6, -0.75, 1.25}};
    std::string file = std::string(c.title) + "\r\n";
    for (const auto& row : cols) {
      char line[80];
      std::snprintf(line, sizeof line, "%G %G %G\r\n", row[0], row[1], row[2]);
      file += line;
    }
    file += "END\r\n";
    const std::string path = path_of("cols.prn");
    write(path, file);
    auto r = std::make_unique<Model>();
    get_ascii(*r, path);
    ASSERT_EQ(r->curves.nexp, 2) << c.title;
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(r->curves.iexp[k], static_cast<float>(cols[k][c.i_col])) << c.title;
      EXPECT_EQ(r->curves.epot[k], static_cast<int16_t>(std::floor(cols[k][c.e_col] * 1000 + 0.5)))
          << c.title;
    }
  }
}

TEST_F(CurveFileTest, AsciiEndInAnyCaseStopsAndShortRowsKeepThePreviousValues) {
  const std::string path = path_of("end.prn");
  write(path,
        "/* ASCII E i t */\r\n"
        "-0.1 1E-06 0\r\n"
        "-0.2\r\n"              // the current keeps the previous row's value
        "\r\n"                  // a blank line carries no point
        "-0.3 3E-06 0.02 9\r\n" // a fourth number is ignored
        "end\r\n"
        "-0.4 4E-06 0.03\r\n");
  get_ascii(*m, path);
  ASSERT_EQ(m->curves.nexp, 3);
  EXPECT_EQ(m->curves.epot[1], -200);
  EXPECT_EQ(m->curves.iexp[1], 1e-6f);
  EXPECT_EQ(m->curves.epot[2], -300);
  EXPECT_EQ(m->curves.iexp[2], 3e-6f);
  write(path, "/* ASCII E i t */\r\n-0.1 1E-06 0\r\nEnD of data\r\n-0.4 4E-06 0.03\r\n");
  get_ascii(*m, path);
  EXPECT_EQ(m->curves.nexp, 1);
}

TEST_F(CurveFileTest, BadAsciiFilesAreRefused) {
  const std::string path = path_of("bad.prn");
  const std::string wrong = "Wrong source ASCII file [" + path + "].";
  const std::string dash = "Wrong source ASCII file [" + path + "]";
  std::string many = "/* ASCII E i t */\r\n";
  for (int k = 0; k <= MAX_POINTS; ++k) many += "-0.1 1E-06 0\r\n";
  struct Case { std::string name, bytes, message; } cases[] = {
      {"empty file", "", wrong},
      {"other title", "/* ASCI E i t */\r\n0 0 0\r\nEND\r\n", wrong},
      {"M270 title", "PN  Model 270\r\n", wrong},
      {"unknown letter", "/* ASCII E x t */\r\n0 0 0\r\nEND\r\n", wrong},
      {"upper-case I", "/* ASCII E I t */\r\n0 0 0\r\nEND\r\n", wrong},
      {"missing letter", "/* ASCII E i\r\n0 0 0\r\nEND\r\n", wrong},
      {"no letters", "/* ASCII \r\n0 0 0\r\nEND\r\n", wrong},
      {"title alone", "/* ASCII ", wrong},
      {"first column none", "/* ASCII - i t */\r\n0 0 0\r\nEND\r\n", dash},
      {"second column none", "/* ASCII E - t */\r\n0 0 0\r\nEND\r\n", dash},
      {"text for numbers", "/* ASCII E i t */\r\n-0.1 1E-06 0\r\nminus 0.2\r\nEND\r\n", wrong},
      {"a NaN", "/* ASCII E i t */\r\nnan 1E-06 0\r\nEND\r\n", wrong},
      {"no points", "/* ASCII E i t */\r\nEND\r\n", wrong},
      {"potential beyond 32.767 V", "/* ASCII E i t */\r\n40.0 1E-06 0\r\nEND\r\n", wrong},
      {"more points than the arrays hold", many, wrong},
  };
  for (const auto& c : cases) {
    write(path, c.bytes);
    EXPECT_EQ(fatal_message([&] { get_ascii(*m, path); }), c.message) << c.name;
  }
  // Exactly MAX_POINTS points are read.
  many.resize(many.size() - std::strlen("-0.1 1E-06 0\r\n"));
  write(path, many);
  get_ascii(*m, path);
  EXPECT_EQ(m->curves.nexp, MAX_POINTS);

  const std::string missing = path_of("none.prn");
  EXPECT_EQ(fatal_message([&] { get_ascii(*m, missing); }),
            "Unable to read ASCII file [" + missing + "].");
}

TEST_F(CurveFileTest, UnwritableTargetIsFatalAndKeepsNothingBehind) {
  three_points(Technique::CV);
  const std::string path = path_of("no/such/dir/x.prn");
  EXPECT_EQ(fatal_message([&] { put_curve(*m, path); }),
            "Unable to write simulation file [" + path + "].");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 0);
}

}  // namespace
}  // namespace zan
