#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "files/m270_file.h"
#include "tests/fatal_expect.h"
#include "tests/files/temp_dir.h"

namespace zan {
namespace {

using testing_files::TempDir;

std::string header(const std::string& lines, int np, bool binary = true, const std::string& technique = "CV") {
  return "PN  Model 270 test\r\nEXT " + technique + "\r\n" +
         std::string(binary ? "DAT BINARY\r\n" : "DAT ASCII\r\n") + "SI  0.002\r\nSR  0.1\r\n" + lines +
         (np >= 0 ? "NP  " + std::to_string(np) + "\r\n" : std::string()) + "END\r\n\x1a";
}

std::string floats(const std::vector<float>& v) {
  std::string s(4 * v.size(), '\0');
  std::memcpy(s.data(), v.data(), s.size());  // little-endian machine
  return s;
}

// A linear sweep from first mV in steps of step mV, n points, optionally with a vertex.
std::vector<int> sweep(int first, int step, int n, int vertex_at = -1) {
  std::vector<int> e;
  int v = first;
  for (int i = 0; i < n; ++i) {
    e.push_back(v);
    v += (vertex_at >= 0 && i >= vertex_at) ? -step : step;
  }
  return e;
}

std::string binary_data(const std::vector<int>& mv) {
  std::vector<float> cur, pot;
  for (size_t i = 0; i < mv.size(); ++i) {
    cur.push_back(static_cast<float>(i) * 1e-9f);
    pot.push_back(static_cast<float>(mv[i] / 1000.0));
  }
  return floats(cur) + floats(pot);
}

std::string message(Model& m, const std::string& path) {
  return test::fatal_message([&] { get_m270(m, path); });
}

TEST(M270File, ProgrammeIsShiftedOntoTheFirstMeasuredPotential) {
  TempDir t;
  // IP -200, FP 600 in 2 mV steps; the measurement starts at -198 mV.
  auto mv = sweep(-198, 2, 401);
  std::string p = t.write("a.dat", header("IP  -0.200\r\nFP  0.600\r\n", 401) + binary_data(mv));
  Model m;
  EXPECT_EQ(message(m, p), "");
  EXPECT_EQ(m.curves.nexp, 401);
  EXPECT_EQ(m.par.IP, -198);
  EXPECT_EQ(m.par.FP, 602);
  EXPECT_EQ(m.par.segments, 1);
  EXPECT_EQ(m.curves.epot[400], 602);
  EXPECT_FLOAT_EQ(m.curves.iexp[7], 7e-9f);
}

TEST(M270File, VertexIsCheckedWhereTheProgrammePutsIt) {
  TempDir t;
  auto mv = sweep(0, -2, 201, 100);  // 0 .. -200 .. 0
  std::string good = header("IP  0\r\nV1  -0.200\r\nV2  PASS\r\nFP  0\r\n", 201) + binary_data(mv);
  Model m;
  EXPECT_EQ(message(m, t.write("v.dat", good)), "");
  EXPECT_EQ(m.par.segments, 2);

  std::string off = header("IP  0\r\nV1  -0.201\r\nFP  0\r\n", 201) + binary_data(mv);
  Model m2;
  EXPECT_EQ(message(m2, t.write("w.dat", off)), "Wrong V1 value in M270 file.");

  // A final potential past the measured points is a mismatch, not a read past them.
  std::string short_scan = header("IP  0\r\nFP  -0.400\r\n", 101) + binary_data(sweep(0, -2, 101));
  Model m3;
  EXPECT_EQ(message(m3, t.write("x.dat", short_scan)), "Wrong FP value in M270 file.");
}

// Square wave: the final potential is the mean of the two pulses of the last step,
// epot[2n + 1] and epot[2n + 2], in integer division; epot[n] plays no part.
TEST(M270File, SquareWaveChecksThePulsePairOfTheLastStep) {
  TempDir t;
  const std::string lines = "IP  0\r\nFP  -0.020\r\n";  // n = 10 steps of 2 mV
  auto mv = sweep(0, -1, 23);
  mv[21] = 5;
  mv[22] = -46;  // (5 - 46) / 2 = -20, truncated toward zero
  Model m;
  EXPECT_EQ(message(m, t.write("s.dat", header(lines, 23, true, "SWV") + binary_data(mv))), "");
  EXPECT_EQ(m.par.technique, Technique::SWV);
  EXPECT_EQ(m.par.FP, -20);

  mv[10] = -20;  // right for a staircase, but the pair says -21
  mv[22] = -47;
  Model m2;
  EXPECT_EQ(message(m2, t.write("s2.dat", header(lines, 23, true, "SWV") + binary_data(mv))),
            "Wrong FP value in M270 file.");
  // The pair lies past the measured points: a mismatch, not a read past them.
  Model m3;
  EXPECT_EQ(message(m3, t.write("s3.dat", header(lines, 22, true, "SWV") + binary_data(sweep(0, -1, 22)))),
            "Wrong FP value in M270 file.");
}

TEST(M270File, ChronoamperometryIsNotChecked) {
  TempDir t;
  auto mv = sweep(500, 7, 50);  // nothing like the header's programme
  Model m;
  EXPECT_EQ(
      message(m, t.write("c.dat", header("IP  0\r\nE1  -0.400\r\nT1  0.5\r\n", 50, true, "CA") + binary_data(mv))),
      "");
  EXPECT_EQ(m.par.technique, Technique::CA);
  EXPECT_EQ(m.par.IP, 0);  // not shifted onto the first measured potential
  EXPECT_EQ(m.curves.nexp, 50);
  EXPECT_EQ(m.curves.epot[49], 500 + 7 * 49);
}

// Without an NP line the point count already held stands (a companion fit file's).
TEST(M270File, HeaderWithoutPointCountKeepsTheHeldCount) {
  TempDir t;
  std::string p = t.write("n.dat", header("IP  0\r\nFP  -0.020\r\n", -1) + binary_data(sweep(0, -2, 11)));
  Model m;
  m.curves.nexp = 11;
  EXPECT_EQ(message(m, p), "");
  EXPECT_EQ(m.curves.nexp, 11);
  EXPECT_EQ(m.curves.epot[10], -20);
  Model none;  // and none held: no curve to read
  EXPECT_EQ(message(none, p),
            "Wrong M270 file [" + p + "]. Its header's NP, a point count from 1 to 4000, was expected.");
}

TEST(M270File, TextRowsAfterTheSkippedByte) {
  TempDir t;
  std::string rows;
  for (int i = 0; i < 11; ++i) {
    char row[64];
    std::snprintf(row, sizeof row, "%g %g 0.5\r\n", i * 1e-7, -0.002 * i);
    rows += row;
  }
  std::string p = t.write("t.dat", header("IP  0\r\nFP  -0.020\r\n", 11, false) + rows);
  Model m;
  EXPECT_EQ(message(m, p), "");
  EXPECT_EQ(m.curves.epot[10], -20);
  EXPECT_NEAR(m.curves.iexp[3], 3e-7, 1e-12);
}

TEST(M270File, BadFilesAreRefused) {
  TempDir t;
  auto mv = sweep(0, -2, 11);
  struct Case {
    const char* what;
    std::string bytes;
    std::string expect;
  } cases[] = {
      {"title", "PN  Mode\r\n", "Wrong M270 file [%]. Line 1: the title PN  Model 270 was expected."},
      {"empty", "", "Wrong M270 file [%]. Line 1: the title PN  Model 270 was expected."},
      {"header without END", "PN  Model 270\r\nEXT CV\r\nNP  11\r\n",
       "Wrong M270 file [%]. Line 4: the header's END line was expected; the file ends before it."},
      {"more than 4000 points", header("IP  0\r\nFP  -0.020\r\n", 4001) + binary_data(mv),
       "Wrong M270 file [%]. Its header's NP, a point count from 1 to 4000, was expected."},
      {"data cut short", header("IP  0\r\nFP  -0.020\r\n", 11) + binary_data(mv).substr(0, 50),
       "Wrong M270 file [%]. Its data were expected after the header: 11 points of a current in A and a potential "
       "in V."},
      {"text where numbers belong", header("IP  0\r\nFP  -0.020\r\n", 11, false) + "abc def\r\n",
       "Wrong M270 file [%]. Its data were expected after the header: 11 points of a current in A and a potential "
       "in V."},
  };
  for (const auto& c : cases) {
    std::string p = t.write("bad.dat", c.bytes);
    std::string expect = c.expect;
    expect.replace(expect.find('%'), 1, p);
    Model m;
    EXPECT_EQ(message(m, p), expect) << c.what;
  }
  Model m;
  EXPECT_EQ(message(m, t.path("none.dat")), "Unable to read M270 file [" + t.path("none.dat") + "].");
}

}  // namespace
}  // namespace zan
