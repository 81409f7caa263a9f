/*
 * Checks curve files in both directions: put_curve saves a model's isim and epot arrays as text or
 * as binary, depending on the name, and get_ascii and get_sim load such files into iexp, epot and
 * nexp. Expected files are spelled out byte for byte or rebuilt from the model, and damaged ones
 * are written by hand and must end in an exact fatal message. The tests share a fixture that gives
 * each of them a scratch folder and a new model. The scale's slope and intcp are applied on
 * writing, so what comes back is slope * isim + intcp and not the raw isim.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "base/fatal_error.h"
#include "files/curve_file.h"
#include "files/mechanism_file.h"
#include "tests/fatal_expect.h"

namespace zan {
namespace {

// GoogleTest builds a new fixture object for each test, so the model starts from its defaults and
// nothing set in one test reaches the next. Within one test the model is shared, and several tests
// rely on values left there by an earlier call.
class CurveFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folders.
    // Tests within one process reuse the same name, which works because TearDown removes the
    // folder after each.
    dir = std::filesystem::temp_directory_path() / ("zan_curve_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string path_of(const std::string& name) const { return (dir / name).string(); }
  static std::string bytes(const std::string& path) {
    // Binary mode matters: on a platform that translates text, CR LF pairs would be altered and a
    // 0x1A byte could end the read early. A file that cannot be opened gives an empty string, not
    // an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The temporary stream is closed at the end of the statement, so the bytes are on disk before a
  // reader opens the path. An existing file is replaced, which lets the tables of cases below
  // reuse one path.
  static void write(const std::string& path, const std::string& b) { std::ofstream(path, std::ios::binary) << b; }
  /// The message a reader ends the program with, or "" when it returns.
  /// Three points of a curve with currents that print exactly.
  void three_points(Technique t) {
    m->par.technique = t;
    m->par.NP = 3;
    m->par.ST = 0.01;
    const int16_t e[3] = {0, -2, -4};
    // These are sums of powers of two, so a float holds them exactly and the text comparisons do
    // not depend on rounding.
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
      // Two legs of 2 mV steps that meet at k = 500: -1000 mV there, -998 at k = 501 and back to 0
      // at k = 1000.
      m->curves.epot[k] = static_cast<int16_t>(k <= 500 ? -2 * k : -2000 + 2 * k);
      // The sine gives currents of both signs and the small ramp keeps the two legs from mirroring
      // each other, so a point read into the wrong place shows up.
      m->curves.isim[k] = static_cast<float>(1e-6 * std::sin(k * 0.01) + 3e-9 * k);
    }
  }

  std::filesystem::path dir;
  // Held by pointer so that a test can swap in a new default model halfway, as the refusals of
  // simulation files do for each case.
  std::unique_ptr<Model> m = std::make_unique<Model>();
};

TEST_F(CurveFileTest, AsciiLayoutOfEachTechnique) {
  struct Case {
    Technique t;
    const char* expect;
  } cases[] = {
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
  // With this scale 0.5 is written as 2 * 0.5 + 0.125 = 1.125, 0.25 as 0.625 and -1.5 as -2.875,
  // the figures in the table above.
  m->scale.slope = 2;
  m->scale.intcp = 0.125f;
  // The model is the same in each round and only the technique differs, so the differences in the
  // time column and the END line come from the technique alone. With ST 0.01 the third point is at
  // 0.02 for CV, at 0.01 for SWV and at (2 - 9) * 0.01 = -0.07 for CA.
  for (const auto& c : cases) {
    three_points(c.t);
    const std::string path = path_of("curve.prn");
    put_curve(*m, path);
    EXPECT_EQ(bytes(path), c.expect) << static_cast<int>(c.t);
  }
}

// A curve is written as what its name is read as: ".sim" in any case is a simulation
// file (the start-up name and a fit set's list take "X.SIM" as one), every other
// extension ASCII.
TEST_F(CurveFileTest, ASimExtensionInAnyCaseIsBinary) {
  default_cv_curve();
  for (const char* name : {"x.sim", "x.SIM", "x.Sim"}) {
    put_curve(*m, path_of(name));
    // The first 24 bytes are the title without the program name and version that follow it.
    // Comparing the whole file with x.sim on the next line covers the rest.
    EXPECT_EQ(bytes(path_of(name)).substr(0, 24), "VA  Zurid 270 Simulation") << name;
    EXPECT_EQ(bytes(path_of(name)), bytes(path_of("x.sim"))) << name;
    // A new model has to take its point count from the file; the writing model could hide a reader
    // that left nexp alone.
    auto back = std::make_unique<Model>();
    get_sim(*back, path_of(name));
    EXPECT_EQ(back->curves.nexp, 1001) << name;
  }
  three_points(Technique::CV);
  // "x.sim.prn" shows that only the last extension counts, and "noext" that a name without one is
  // written as ASCII too.
  for (const char* name : {"x.sim.prn", "x.prn", "x.PRN", "noext", "x.dat"}) {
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
  // Reading into a separate model leaves the written values in m to compare with, and leaves the
  // reader's settings at their defaults for the checks at the end.
  auto r = std::make_unique<Model>();
  get_ascii(*r, path);
  ASSERT_EQ(r->curves.nexp, 1001);
  for (int k = 0; k < 1001; ++k) {
    ASSERT_EQ(r->curves.epot[k], m->curves.epot[k]) << k;
    // Computed in single precision, the way the stored arrays hold it. The tolerance below is
    // relative because the text keeps a fixed number of digits whatever the size; the tiny
    // absolute term covers currents near zero.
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
  // The file is read into the model that wrote it. The reader fills iexp, which put_curve did not
  // take its currents from, so a current found there comes from the file.
  get_ascii(*m, path);
  EXPECT_EQ(m->curves.nexp, 3);
  EXPECT_EQ(m->curves.iexp[2], -1.5f);
  EXPECT_EQ(m->curves.epot[2], -4);
}

TEST_F(CurveFileTest, AsciiColumnsInAnyOrder) {
  struct Case {
    const char* title;
    // Zero-based positions of the current and the potential within a row. For "t E i" they are 2
    // and 1, so the first row gives a current of 0.5 A and a potential of 0.125 V, stored as 125
    // mV.
    int i_col;
    int e_col;
  } cases[] = {
      {"/* ASCII i E - */", 0, 1},
      {"/* ASCII t E i */", 2, 1},
      {"/* ASCII E i t */", 1, 0},
      {"/* ASCII iE- */", 0, 1},  // "%c %c %c": no blanks needed
      {"/* ASCII i t E extra words */", 0, 2},
  };
  for (const auto& c : cases) {
    // The values in a row differ from one another, so taking the wrong column cannot pass by
    // chance. Each has at most six significant digits, which "%G" prints in full.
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
      // Volts become whole millivolts by rounding to the nearest: -0.25 V gives floor(-250 + 0.5)
      // = -250. A plain cast would cut towards zero and turn a value such as -1.9999 into -1.
      EXPECT_EQ(r->curves.epot[k], static_cast<int16_t>(std::floor(cols[k][c.e_col] * 1000 + 0.5))) << c.title;
    }
  }
}

TEST_F(CurveFileTest, AsciiEndInAnyCaseStopsAndShortRowsKeepThePreviousValues) {
  const std::string path = path_of("end.prn");
  write(path,
        "/* ASCII E i t */\r\n"
        "-0.1 1E-06 0\r\n"
        "-0.2\r\n"               // the current keeps the previous row's value
        "\r\n"                   // a blank line carries no point
        "-0.3 3E-06 0.02 9\r\n"  // a fourth number is ignored
        "end\r\n"
        "-0.4 4E-06 0.03\r\n");
  get_ascii(*m, path);
  // Rows 1, 2 and 5 of the data count as points; the row after "end" is not read.
  ASSERT_EQ(m->curves.nexp, 3);
  EXPECT_EQ(m->curves.epot[1], -200);
  EXPECT_EQ(m->curves.iexp[1], 1e-6f);
  EXPECT_EQ(m->curves.epot[2], -300);
  EXPECT_EQ(m->curves.iexp[2], 3e-6f);
  // A line that merely begins with END, in mixed case and with more words after it, also stops the
  // reading, so the last row does not become a second point.
  write(path, "/* ASCII E i t */\r\n-0.1 1E-06 0\r\nEnD of data\r\n-0.4 4E-06 0.03\r\n");
  get_ascii(*m, path);
  EXPECT_EQ(m->curves.nexp, 1);
}

TEST_F(CurveFileTest, BadAsciiFilesAreRefused) {
  const std::string path = path_of("bad.prn");
  const std::string wrong = "Wrong source ASCII file [" + path + "].";
  // The file's message, then the line and what was expected on it.
  const auto at = [&](int line, const std::string& expected) {
    return wrong + " Line " + std::to_string(line) + ": " + expected + ".";
  };
  const std::string title =
      at(1, "the title /* ASCII followed by three column letters, each E, i, t or -, was expected");
  const std::string numbers = "numbers were expected, one per column";
  // This message puts its reason in brackets before the final full stop, so it cannot be built
  // from the sentence the other cases start with.
  const std::string dash = "Wrong source ASCII file [" + path +
                           "] (line 1: a potential or a current in the first two columns was expected)";
  std::string many = "/* ASCII E i t */\r\n";
  for (int k = 0; k <= MAX_POINTS; ++k) many += "-0.1 1E-06 0\r\n";
  struct Case {
    std::string name, bytes, message;
  } cases[] = {
      {"empty file", "", title},
      {"other title", "/* ASCI E i t */\r\n0 0 0\r\nEND\r\n", title},
      {"M270 title", "PN  Model 270\r\n", title},
      {"unknown letter", "/* ASCII E x t */\r\n0 0 0\r\nEND\r\n", title},
      {"upper-case I", "/* ASCII E I t */\r\n0 0 0\r\nEND\r\n", title},
      {"missing letter", "/* ASCII E i\r\n0 0 0\r\nEND\r\n", title},
      {"no letters", "/* ASCII \r\n0 0 0\r\nEND\r\n", title},
      {"title alone", "/* ASCII ", title},
      {"first column none", "/* ASCII - i t */\r\n0 0 0\r\nEND\r\n", dash},
      {"second column none", "/* ASCII E - t */\r\n0 0 0\r\nEND\r\n", dash},
      {"text for numbers", "/* ASCII E i t */\r\n-0.1 1E-06 0\r\nminus 0.2\r\nEND\r\n", at(3, numbers)},
      {"a NaN", "/* ASCII E i t */\r\nnan 1E-06 0\r\nEND\r\n", at(2, numbers)},
      {"no points", "/* ASCII E i t */\r\nEND\r\n", at(2, "a first point was expected")},
      {"potential beyond 32.767 V", "/* ASCII E i t */\r\n40.0 1E-06 0\r\nEND\r\n",
       at(2, "a potential in volts from -32.768 to 32.767 was expected")},
      {"more points than the arrays hold", many,
       at(4002, "END was expected after 4000 points, the most a curve holds")},
      // Cut at a line end: a curve whose times start at 0 ends with END.
      {"cut after a row", "/* ASCII E i t */\r\n-0.1 1E-06 0\r\n-0.2 2E-06 0.01\r\n",
       wrong + " It ends after line 3 without its END line: the curve is cut short."},
      {"cut after the title", "/* ASCII i E t */\r\n0.1 1E-06 0\r\n",
       wrong + " It ends after line 2 without its END line: the curve is cut short."},
  };
  for (const auto& c : cases) {
    write(path, c.bytes);
    // The whole message is compared, so a change of wording or of a line number in the reader has
    // to be made here too. The case name tells which entry failed.
    EXPECT_EQ(test::fatal_message([&] { get_ascii(*m, path); }), c.message) << c.name;
  }
  // Exactly MAX_POINTS points are read.
  many.resize(many.size() - std::strlen("-0.1 1E-06 0\r\n"));
  // With the extra row cut off the file holds exactly 4000 points and then END. Together with the
  // refusal above this pins the limit from both sides.
  write(path, many + "END\r\n");
  get_ascii(*m, path);
  EXPECT_EQ(m->curves.nexp, MAX_POINTS);

  // A chronoamperogram has no END line (its times start before the step, below 0),
  // nor has a file without a time column: both end where the file ends.
  for (const char* whole : {"/* ASCII E i t */\r\n-1.0 1E-06 -0.09\r\n-1.0 2E-06 -0.08\r\n",
                            "/* ASCII E i - */\r\n-0.1 1E-06\r\n-0.2 2E-06\r\n"}) {
    // Both files stop after a complete row without END and must give two points. The same cut in a
    // file whose times start at 0 is refused in the table above, so the reader tells them apart by
    // the time column.
    write(path, whole);
    get_ascii(*m, path);
    EXPECT_EQ(m->curves.nexp, 2) << whole;
  }

  const std::string missing = path_of("none.prn");
  // A file that is absent gets its own message, distinct from the one for a file whose contents
  // are wrong.
  EXPECT_EQ(test::fatal_message([&] { get_ascii(*m, missing); }), "Unable to read ASCII file [" + missing + "].");
}

TEST_F(CurveFileTest, UnwritableTargetIsFatalAndKeepsNothingBehind) {
  three_points(Technique::CV);
  const std::string path = path_of("no/such/dir/x.prn");
  EXPECT_EQ(test::fatal_message([&] { put_curve(*m, path); }), "Unable to write simulation file [" + path + "].");
  // Counts the entries of the scratch folder. None may be there: a failed write must not create
  // the missing folders or leave a partial file in it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 0);
}

// The 32-bit reals of a simulation file from byte offset pos on.
std::vector<float> floats_from(const std::string& b, size_t pos) {
  std::vector<float> v;
  // Steps through whole groups of four bytes; one to three bytes left at the end are dropped
  // without notice, so callers that care compare the byte count as well.
  for (; pos + 4 <= b.size(); pos += 4) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + pos);
    // Builds the value with the low byte first whatever the byte order of the machine. The top
    // byte is widened to unsigned before the shift, since shifting it by 24 as an int could reach
    // the sign bit.
    uint32_t bits = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
    float f;
    std::memcpy(&f, &bits, 4);
    v.push_back(f);
  }
  return v;
}

// The parameter header as put_header writes it for the model.
std::string header_of(const Model& m) {
  std::FILE* f = std::tmpfile();
  put_header(f, m.par);
  // After put_header the position in the stream equals the number of bytes written, as tmpfile
  // opens in binary mode. It has to be taken before the rewind.
  std::string text(static_cast<size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  EXPECT_EQ(std::fread(text.data(), 1, text.size(), f), text.size());
  std::fclose(f);
  return text;
}

TEST_F(CurveFileTest, SimulationFileLayoutByteForByte) {
  ExperimentParameters& p = m->par;
  // Sets up a programme from 0 to -4 mV and back in 2 mV steps, whose five potentials are listed
  // in e. All else stays at the defaults.
  p.V1 = -4;
  p.NP = 5;
  const int16_t e[5] = {0, -2, -4, -2, 0};
  for (int k = 0; k < 5; ++k) {
    m->curves.epot[k] = e[k];
    m->curves.isim[k] = 1e-6f * static_cast<float>(k + 1);
  }
  m->scale.slope = 2;
  m->scale.intcp = 1e-7f;
  const std::string path = path_of("lay.sim");
  put_curve(*m, path);
  const std::string b = bytes(path);

  // The header is built by calling put_header again, so this test fixes what surrounds the header
  // and leaves the header's own lines to put_header.
  const std::string head = "VA  Zurid 270 Simulation (ZAN 2.4)\r\nFV  4.30\r\n" + header_of(*m) + "\x1A";
  ASSERT_EQ(b.compare(0, head.size(), head), 0);
  EXPECT_EQ(b.compare(head.size() - 6, 6, "END\r\n\x1A"), 0);
  const std::vector<float> v = floats_from(b, head.size());
  // Makes sure that the data is a whole number of 32-bit reals, which floats_from alone would not
  // reveal.
  ASSERT_EQ(b.size(), head.size() + 4 * v.size());
  ASSERT_EQ(v.size(), 5u + 5u + 7u);  // currents, potentials, 1 + (1 + 2) + (1 + 2) times
  for (int k = 0; k < 5; ++k) {
    // The blocks follow one another: all currents, then all potentials in volts, then the times.
    // The scale is applied in single precision and must match to the last bit.
    EXPECT_EQ(v[k], 2.0f * m->curves.isim[k] + 1e-7f) << k;
    EXPECT_EQ(v[5 + k], static_cast<float>(e[k] / 1000.0)) << k;
  }
  // The time block is longer than the point count, 7 against 5, because each leg adds a value for
  // its start. The first time is one ST, not 0.
  for (int k = 0; k < 7; ++k) EXPECT_NEAR(v[10 + k], 0.01 * (k + 1), 1e-7) << k;
}

TEST_F(CurveFileTest, TimeBlockFollowsTheProgramme) {
  struct Case {
    const char* name;
    Technique t;
    int16_t am, segments, v1, v2, fp, nc;
    float vd;
    // Expected times in seconds at ST 0.01. With AM All there are four quarter steps up to 0.01,
    // one whole step to 0.02 where the leg starts, then eight quarters to 0.04; the second leg
    // repeats this, giving 4 + 9 + 9 = 22. A vertex delay of 0.5 moves the next time from 0.04 to
    // 0.04 + 0.5 + 0.01 = 0.55, and with two cycles the same gap lies between the cycles, from
    // 0.57 to 1.08.
    std::vector<double> times;
  } cases[] = {
      {"CV, a point per step",
       Technique::CV,
       4,
       2,
       -4,
       POTENTIAL_PASS,
       0,
       1,
       TIME_PASS,
       {0.01, 0.02, 0.03, 0.04, 0.05, 0.06, 0.07}},
      {"CV, AM All: four per step",
       Technique::CV,
       AM_ALL,
       2,
       -4,
       POTENTIAL_PASS,
       0,
       1,
       TIME_PASS,
       {0.0025, 0.005, 0.0075, 0.01,   0.02,  0.0225, 0.025, 0.0275, 0.03,  0.0325, 0.035,
        0.0375, 0.04,  0.05,   0.0525, 0.055, 0.0575, 0.06,  0.0625, 0.065, 0.0675, 0.07}},
      {"CV, vertex delay",
       Technique::CV,
       4,
       2,
       -4,
       POTENTIAL_PASS,
       0,
       1,
       0.5f,
       {0.01, 0.02, 0.03, 0.04, 0.55, 0.56, 0.57}},  // the delay itself is no point
      {"CV, two cycles with delay",
       Technique::CV,
       4,
       2,
       -4,
       POTENTIAL_PASS,
       0,
       2,
       0.5f,
       {0.01, 0.02, 0.03, 0.04, 0.55, 0.56, 0.57, 1.08, 1.09, 1.10, 1.11, 1.62, 1.63, 1.64}},
      {"CV, three segments",
       Technique::CV,
       4,
       3,
       -4,
       -2,
       0,
       1,
       TIME_PASS,
       {0.01, 0.02, 0.03, 0.04, 0.05, 0.06, 0.07, 0.08}},
      {"SWV, one segment",
       Technique::SWV,
       4,
       1,
       POTENTIAL_PASS,
       POTENTIAL_PASS,
       -4,
       1,
       TIME_PASS,
       {0.005, 0.01, 0.02, 0.025, 0.03, 0.035, 0.04, 0.045, 0.05}},
      {"SDC, one segment",
       Technique::SDC,
       4,
       1,
       POTENTIAL_PASS,
       POTENTIAL_PASS,
       -4,
       1,
       TIME_PASS,
       {0.01, 0.02, 0.03, 0.04}},
      {"CA: ten points before the step",
       Technique::CA,
       AM_ALL,
       2,
       100,
       POTENTIAL_PASS,
       0,
       3,
       1.0f,
       {-0.09, -0.08, -0.07, -0.06, -0.05}},
  };
  for (const auto& c : cases) {
    auto mm = std::make_unique<Model>();
    ExperimentParameters& p = mm->par;
    p.technique = c.t;
    p.AM = c.am;
    p.segments = c.segments;
    p.V1 = c.v1;
    p.V2 = c.v2;
    p.FP = c.fp;
    p.NC = c.nc;
    p.VD = c.vd;
    p.ST = 0.01;
    // The count fixes only the two blocks in front of the times. The times of a sweep follow the
    // programme instead: the case with two cycles writes 14 of them with the same NP of 5.
    p.NP = 5;
    const std::string path = path_of("t.sim");
    put_curve(*mm, path);
    const std::string b = bytes(path);
    // The marker is six bytes long and closes the header, so the first match is the right one and
    // the data starts just behind it.
    const size_t data = b.find("END\r\n\x1A") + 6;
    const std::vector<float> v = floats_from(b, data);
    // Ten reals come first: five currents and five potentials.
    ASSERT_EQ(v.size(), 10 + c.times.size()) << c.name;
    for (size_t k = 0; k < c.times.size(); ++k)
      EXPECT_NEAR(v[10 + k], c.times[k], 2e-7) << c.name << " time " << k;
    // p refers to the model that was written, so this shows that put_curve changes its argument
    // for CA: AM All becomes 4 and the three cycles become 1. Code that uses the model after
    // saving sees the new values.
    if (c.t == Technique::CA) {
      EXPECT_EQ(p.AM, 4);
      EXPECT_EQ(p.NC, 1);
    }
  }
}

TEST_F(CurveFileTest, TimesAccumulateInSinglePrecision) {
  default_cv_curve();
  const std::string path = path_of("acc.sim");
  put_curve(*m, path);
  const std::string b = bytes(path);
  const std::vector<float> v = floats_from(b, b.find("END\r\n\x1A") + 6);
  // 1003 times: one at the start, then for each of the two legs one for its start and 500 steps.
  ASSERT_EQ(v.size(), 2u * 1001 + 1003);
  float t = 0;
  bool drifted = false;
  for (size_t k = 0; k < 1003; ++k) {
    // Each sum is formed in double and rounded to 32 bits before the next one, so the rounding
    // errors add up. The order of the casts is part of the format being checked, as the comparison
    // is exact.
    t = static_cast<float>(static_cast<double>(t) + 0.01);
    ASSERT_EQ(v[2 * 1001 + k], t) << k;
    // Records whether the running sum ever differs from the directly multiplied time. Without such
    // a difference the exact comparison above could not tell the two ways of computing apart.
    drifted = drifted || t != static_cast<float>(static_cast<double>(k + 1) * 0.01);
  }
  EXPECT_TRUE(drifted);  // the 32-bit sums part from (k + 1) x ST
}

TEST_F(CurveFileTest, SimulationFileReadsBackTheCurveAndTheSettings) {
  struct Case {
    Technique t;
    int16_t np;
  } cases[] = {{Technique::CV, 1001}, {Technique::SWV, 2004}, {Technique::SDC, 1001}, {Technique::CA, 110}};
  for (const auto& c : cases) {
    auto w = std::make_unique<Model>();
    ExperimentParameters& p = w->par;
    p.technique = c.t;
    p.SR = 0.1;
    // The step times differ from one technique to another so that a value read back is not simply
    // a default. CA gets its own below, where 1 s at 0.01 s per point and ten points before the
    // step make the 110 points of the table.
    p.ST = c.t == Technique::SDC ? 0.05 : 0.02;
    if (c.t == Technique::CA) {
      p.V1 = 300;
      p.VD = 1.0f;
      p.ST = 0.01;
    }
    p.NP = c.np;
    for (int k = 0; k < c.np; ++k) {
      // The potentials form a sawtooth from 0 to -699 mV that no programme would give, so the
      // reader has to take them from the file and cannot rebuild them from the settings.
      w->curves.epot[k] = static_cast<int16_t>(-(k % 700));
      w->curves.isim[k] = static_cast<float>(1e-6 * std::cos(k * 0.003));
    }
    w->scale.slope = 0.75f;
    w->scale.intcp = 3e-8f;
    const std::string path = path_of("back.sim");
    put_curve(*w, path);

    auto r = std::make_unique<Model>();
    get_sim(*r, path);
    ASSERT_EQ(r->curves.nexp, c.np) << static_cast<int>(c.t);
    for (int k = 0; k < c.np; ++k) {
      // Exact equality holds here, unlike for ASCII files, because the binary blocks store the
      // 32-bit values without going through decimal text.
      ASSERT_EQ(r->curves.iexp[k], 0.75f * w->curves.isim[k] + 3e-8f) << k;
      ASSERT_EQ(r->curves.epot[k], w->curves.epot[k]) << k;
    }
    EXPECT_EQ(r->par.technique, c.t);
    EXPECT_EQ(r->par.SI, p.SI);
    EXPECT_DOUBLE_EQ(r->par.ST, p.ST);
    EXPECT_EQ(r->par.V1, p.V1);
    EXPECT_EQ(r->par.FP, p.FP);
  }
}

TEST_F(CurveFileTest, SimulationFileWithTextData) {
  const std::string path = path_of("text.sim");
  write(path,
        "VA  Zurid 270 Simulation (ZAN 2.4)\r\nEXT SWV\r\nDAT ASCII\r\nNP  3\r\nEND\r\n"
        "1E-06 -0.002 0\r\n2E-06 -0.004 0.005\r\n-3E-06\r\n-0.006\r\n");  // rows may wrap
  // Each point takes a current in A, then a potential in V, then a time. The last point is spread
  // over two lines and lacks its time, and is still accepted.
  get_sim(*m, path);
  ASSERT_EQ(m->curves.nexp, 3);
  EXPECT_EQ(m->par.technique, Technique::SWV);
  EXPECT_EQ(m->curves.iexp[1], 2e-6f);
  EXPECT_EQ(m->curves.epot[1], -4);
  EXPECT_EQ(m->curves.iexp[2], -3e-6f);
  EXPECT_EQ(m->curves.epot[2], -6);

  // Without an NP line the point count already held (from a fit file) stands.
  write(path,
        "VA  Zurid 270 Simulation (ZAN 2.4)\r\nEXT CV\r\nEND\r\n1E-06 -0.002 0\r\n"
        "5E-06 -0.01 0\r\n");
  // The read before this one left a count of 3, and this file has rows for two points only, so the
  // count has to be set to match. The file has no DAT line either, and its rows are read as text.
  m->curves.nexp = 2;
  get_sim(*m, path);
  ASSERT_EQ(m->curves.nexp, 2);
  EXPECT_EQ(m->par.technique, Technique::CV);
  EXPECT_EQ(m->curves.iexp[1], 5e-6f);
  EXPECT_EQ(m->curves.epot[1], -10);
  m->curves.nexp = 0;  // and with none held, there is no curve
  EXPECT_EQ(test::fatal_message([&] { get_sim(*m, path); }),
            "Wrong simulation file [" + path + "]. Its header's NP, a point count from 1 to 4000, was expected.");
}

TEST_F(CurveFileTest, BadSimulationFilesAreRefused) {
  const std::string path = path_of("bad.sim");
  const std::string wrong = "Wrong simulation file [" + path + "].";
  // A CV of 2 points, 0 to -2 mV in one 2 mV step: its time block holds 3 values (the
  // starting point, and the step's start and end).
  auto sim = [](const std::string& np, const std::string& dat, const std::string& data) {
    // The order of the header lines matters: NP is the twelfth, which is the line number the
    // message for an NP beyond 16 bits carries.
    return "VA  Zurid 270 Simulation (ZAN 2.4)\r\nFV  4.30\r\nEXT CV\r\nDAT " + dat +
           "\r\nSI  0.002\r\nIP  0.000\r\nV1  PASS\r\nV2  PASS\r\nFP  -0.002\r\nNC  1\r\nAM  4\r\nNP  " + np +
           "\r\nEND\r\n" + data;
  };
  // The 0x1A byte and n zero bytes.
  auto block = [](size_t n) { return std::string(1, '\x1A').append(n, '\0'); };
  // The specified sentence, then where and what the file lacks.
  struct Case {
    // For 2 points the current and potential blocks take 2 * 2 * 4 = 16 bytes and the three times
    // 12 more. So block(16 + 11) holds only two whole times, and block(6) ends within the
    // currents. An NP of 99999 is refused while its line is read and the message names the line,
    // whereas 4001, 0 and -5 are refused once the header is complete.
    std::string name, bytes, missing;
  } cases[] = {
      {"empty file", "", " Line 1: the title VA  Zurid 270 Simulation was expected."},
      {"short title", "VA  Zurid 270 Simulatio\r\n", " Line 1: the title VA  Zurid 270 Simulation was expected."},
      {"M270 title", "PN  Model 270\r\nEND\r\n", " Line 1: the title VA  Zurid 270 Simulation was expected."},
      {"header without END", "VA  Zurid 270 Simulation (ZAN 2.4)\r\nEXT CV\r\nNP  2\r\n",
       " Line 4: the header's END line was expected; the file ends before it."},
      {"more points than the arrays hold", sim("4001", "BINARY", block(8 * 4001)),
       " Its header's NP, a point count from 1 to 4000, was expected."},
      {"NP beyond 16 bits", sim("99999", "BINARY", "\x1A"),
       " Line 12: NP, a point count from 1 to 4000, was expected."},
      {"negative NP", sim("-5", "BINARY", "\x1A"),
       " Its header's NP, a point count from 1 to 4000, was expected."},
      {"no points", sim("0", "BINARY", "\x1A"), " Its header's NP, a point count from 1 to 4000, was expected."},
      {"no data after the header", sim("2", "BINARY", ""),
       " It ends after its header, before the data blocks of 2 points."},
      {"cut short in the currents", sim("2", "BINARY", block(6)),
       " It ends in its current and potential blocks: 6 of 16 bytes are there."},
      {"cut short in the potentials", sim("2", "BINARY", block(12)),
       " It ends in its current and potential blocks: 12 of 16 bytes are there."},
      {"binary potential beyond 16-bit mV", sim("1", "BINARY", std::string("\x1A\0\0\0\0\0\0\x80\x7f", 9)),
       " Its current and potential blocks hold a current that is no number or a potential beyond 32.767 V."},
      {"no time block", sim("2", "BINARY", block(16)), " Its time block ends after 0 of its 3 values."},
      {"time block cut short", sim("2", "BINARY", block(16 + 11)),
       " Its time block ends after 2 of its 3 values."},
      {"text data cut short", sim("2", "ASCII", "1E-06 -0.002 0\r\n2E-06\r\n"),
       " Its data rows were expected after the header: 2 of a current in A, a potential in V and a time."},
      {"text where numbers belong", sim("2", "ASCII", "1E-06 -0.002 0\r\nabc def\r\n"),
       " Its data rows were expected after the header: 2 of a current in A, a potential in V and a time."},
  };
  for (const auto& c : cases) {
    write(path, c.bytes);
    m = std::make_unique<Model>();  // the settings the header does not name are the defaults
    const std::string message = test::fatal_message([&] { get_sim(*m, path); });
    if (c.missing.empty()) {
      EXPECT_EQ(message, wrong) << c.name;
    } else {
      EXPECT_EQ(message, wrong + c.missing) << c.name;
    }
  }
  // The same header with all 28 data bytes is accepted, which shows that the refusals above come
  // from the missing bytes and not from the header.
  write(path, sim("2", "BINARY", block(16 + 12)));  // two currents and potentials, three times, of 0
  get_sim(*m, path);
  EXPECT_EQ(m->curves.nexp, 2);

  // A file the program writes is read back whatever its programme: its time block is
  // the one the writer's replay of the programme gives. A byte less is refused.
  struct Programme {
    const char* what;
    Technique t;
    int16_t V1, V2;
    int16_t AM;
    int16_t NC;
  } programmes[] = {
      {"CV of three legs, two cycles", Technique::CV, -300, 100, 4, 2},
      {"CV sampled in quarters", Technique::CV, -300, POTENTIAL_PASS, 0, 1},
      {"SWV", Technique::SWV, POTENTIAL_PASS, POTENTIAL_PASS, 4, 1},
      {"SDC", Technique::SDC, POTENTIAL_PASS, POTENTIAL_PASS, 4, 1},
      {"CA", Technique::CA, -300, POTENTIAL_PASS, 4, 1},
  };
  for (const Programme& p : programmes) {
    auto w = std::make_unique<Model>();
    ExperimentParameters& e = w->par;
    e.technique = p.t;
    e.IP = 0;
    e.V1 = p.V1;
    e.V2 = p.V2;
    e.FP = p.t == Technique::CV ? 0 : -200;
    // One segment, and one more for each vertex that is set: V1 = -300 and V2 = 100 give 3, both
    // on PASS give 1. CA is fixed at 2.
    e.segments =
        static_cast<int16_t>(p.t == Technique::CA ? 2 : 1 + (p.V1 != POTENTIAL_PASS) + (p.V2 != POTENTIAL_PASS));
    e.AM = p.AM;
    e.NC = p.NC;
    // Runs after the technique, potentials and segments are set and before the count, which works
    // from the completed settings.
    derive_settings(e);
    e.NP = count_points_rounding_times(e);
    // The reader accepts counts from 1 to 4000 only, so a programme outside that range would fail
    // below for a reason this test is not about.
    ASSERT_GT(e.NP, 0) << p.what;
    ASSERT_LE(e.NP, MAX_POINTS) << p.what;
    const std::string saved = path_of("whole.sim");
    put_curve(*w, saved);
    auto r = std::make_unique<Model>();
    get_sim(*r, saved);
    EXPECT_EQ(r->curves.nexp, w->par.NP) << p.what;
    const std::string whole = bytes(saved);
    // One byte less leaves the last time incomplete, the smallest cut there is.
    write(path, whole.substr(0, whole.size() - 1));
    // rfind with position 0 tests whether the message starts with this text. The rest is left open
    // because the number of times differs between the programmes.
    EXPECT_EQ(test::fatal_message([&] { get_sim(*r, path); }).rfind(wrong + " Its time block ends after ", 0), 0u)
        << p.what;
  }

  const std::string missing = path_of("none.sim");
  EXPECT_EQ(test::fatal_message([&] { get_sim(*m, missing); }),
            "Unable to read simulation file [" + missing + "].");
}

}  // namespace
}  // namespace zan
