// Truncated, mutated and random files for every curve reader: each file is either
// loaded within the arrays' bounds or refused through fatal_error, never anything
// else (the sanitizer build turns any read or write past an array into a failure).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "files/curve_file.h"
#include "files/fit_file.h"
#include "files/m270_file.h"
#include "tests/files/temp_dir.h"

namespace zan {
namespace {

using testing_files::TempDir;

// Three families of input come back in one list: prefixes of the valid file, copies with one to
// eight bytes overwritten, and the title followed by up to 599 random bytes. Draws use the raw
// generator with a modulo, so the same seed gives the same list. valid must not be empty, since a
// position is taken modulo its size.
std::vector<std::string> variants(const std::string& valid, const std::string& title, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::string> inputs;
  // Adding 1 keeps the stride above zero for short files and holds the prefixes to 150 at most:
  // 1000 bytes give a stride of 7 and 143 prefixes, from length 0 to 994.
  const size_t stride = valid.size() / 150 + 1;
  for (size_t n = 0; n < valid.size(); n += stride) inputs.push_back(valid.substr(0, n));
  for (int i = 0; i < 150; ++i) {
    std::string s = valid;
    const int flips = 1 + static_cast<int>(rng() % 8);
    // Positions may repeat and a byte may be replaced by itself, so a copy can have fewer changes
    // than flips.
    for (int k = 0; k < flips; ++k) s[rng() % s.size()] = static_cast<char>(rng() % 256);
    inputs.push_back(s);
  }
  for (int i = 0; i < 50; ++i) {
    std::string s = title;
    const size_t len = rng() % 600;
    for (size_t k = 0; k < len; ++k) s.push_back(static_cast<char>(rng() % 256));
    inputs.push_back(s);
  }
  return inputs;
}

// A CV curve of 101 points with the settings that produced it.
std::unique_ptr<Model> curve_model() {
  auto m = std::make_unique<Model>();
  m->par.segments = 1;
  m->par.V1 = POTENTIAL_PASS;  // one leg, as the header then says
  m->par.IP = 0;
  m->par.FP = -200;
  m->par.NP = 101;
  for (int i = 0; i < 101; ++i) {
    // The potentials run from 0 to -200 in steps of 2, matching IP, FP and NP above.
    m->curves.epot[i] = static_cast<int16_t>(-2 * i);
    m->curves.isim[i] = static_cast<float>(i) * 1e-8f;
  }
  return m;
}

void expect_survives(const std::string& valid, const std::string& title, const std::string& name,
                     const std::function<void(Model&, const std::string&)>& read) {
  TempDir t;
  int loaded = 0, refused = 0;
  for (const std::string& bytes : variants(valid, title, static_cast<unsigned>(valid.size()))) {
    const std::string p = t.write(name, bytes);
    // A fresh model for each input keeps values from an earlier file out of the checks below.
    auto m = std::make_unique<Model>();
    try {
      read(*m, p);
      ASSERT_GE(m->curves.nexp, 0);
      ASSERT_LE(m->curves.nexp, MAX_POINTS);
      ASSERT_LE(m->opt.count, MAX_PARAMS);
      ASSERT_LE(m->ranges.nranges, MAX_RANGES);
      ++loaded;
    } catch (const FatalError&) {
      ++refused;
    }
  }
  // Both outcomes must occur, or a reader that refused or accepted everything would pass
  // unnoticed.
  EXPECT_GT(loaded, 0) << name;
  EXPECT_GT(refused, 0) << name;
}

using testing_files::read_bytes;

TEST(ReaderFuzz, SimulationFiles) {
  TempDir t;
  auto m = curve_model();
  put_curve(*m, t.path("c.sim"));
  expect_survives(read_bytes(t.path("c.sim")), "VA  Zurid 270 Simulation (ZAN 2.4)\r\n", "f.sim",
                  [](Model& mm, const std::string& p) { get_sim(mm, p); });
}

TEST(ReaderFuzz, AsciiCurveFiles) {
  TempDir t;
  auto m = curve_model();
  put_curve(*m, t.path("c.prn"));
  expect_survives(read_bytes(t.path("c.prn")), "/* ASCII E i t */\r\n", "f.prn",
                  [](Model& mm, const std::string& p) { get_ascii(mm, p); });
}

TEST(ReaderFuzz, M270Files) {
  std::string valid =
      "PN  Model 270\r\nEXT CV\r\nDAT ASCII\r\nSI  0.002\r\nIP  0\r\nFP  -0.020\r\nNP  11\r\nEND\r\n\x1a";
  // Rows agree with the header: the last, i = 10, reads "10e-7 -20e-3 0", and -20e-3 is the FP of
  // -0.020.
  for (int i = 0; i < 11; ++i) valid += std::to_string(i) + "e-7 " + std::to_string(-2 * i) + "e-3 0\r\n";
  expect_survives(valid, "PN  Model 270\r\n", "f.dat", [](Model& mm, const std::string& p) { get_m270(mm, p); });
}

TEST(ReaderFuzz, BestFitFiles) {
  TempDir t;
  auto m = curve_model();
  m->curves.nexp = 101;
  m->opt.count = 2;
  m->opt.codes[1] = 8 + PK_KE;
  m->ranges.nranges = 1;
  // The single range ends at 101, the number of points set in nexp.
  m->ranges.hi[0] = 101;
  put_fit(*m, t.path("c.fit"));
  expect_survives(read_bytes(t.path("c.fit")), "/* Best-fitting */\r\n", "f.fit",
                  [](Model& mm, const std::string& p) { get_fit(mm, p); });
}

}  // namespace
}  // namespace zan
