// Truncated, mutated and random exports of every format: each either imports within
// the arrays' bounds (finite currents, at most MAX_POINTS points) or is refused
// through fatal_error, never anything else (the sanitizer build turns any read past
// a buffer into a failure).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "base/limits.h"
#include "import/import_curve.h"
#include "import/read_measured.h"
#include "tests/fatal_expect.h"
#include "tests/import/fixture_curves.h"

namespace zan {
namespace {

// Imports the bytes; false when anything but a FatalError escapes or a result lies
// outside what the model can hold.
::testing::AssertionResult survives(const std::string& bytes) {
  try {
    const ImportedCurve im = import_curve(parse_measured(bytes, "fuzz"), {}, ExperimentParameters(), "fuzz");
    if (im.iexp.size() > static_cast<size_t>(MAX_POINTS) || im.iexp.size() != im.epot.size())
      return ::testing::AssertionFailure() << "points: " << im.iexp.size();
    for (float v : im.iexp)
      if (!std::isfinite(v)) return ::testing::AssertionFailure() << "current " << v;
    if (im.par.NP < 1 || im.par.NP > MAX_POINTS) return ::testing::AssertionFailure() << "NP " << im.par.NP;
  } catch (const FatalError&) {
  }
  return ::testing::AssertionSuccess();
}

TEST(ImportFuzz, DamagedExportsAreImportedOrRefused) {
  const char* files[] = {"gamry_cv.DTA", "gamry_swv.DTA", "gamry_ca.DTA",          "eclab_cv.mpt", "nova_cv.txt",
                         "chi_cv.txt",   "chi_ca.txt",    "palmsens_cv.pssession", "plain_cv.csv", "sweep.tsv"};
  std::mt19937 rng(20261223);
  for (const char* file : files) {
    std::string valid;
    ASSERT_TRUE(read_whole_file(import_fixtures::fixture(file), valid)) << file;
    ASSERT_TRUE(survives(valid)) << file;
    const size_t stride = valid.size() / 60 + 1;
    for (size_t n = 0; n < valid.size(); n += stride)
      EXPECT_TRUE(survives(valid.substr(0, n))) << file << " cut at " << n;
    for (int i = 0; i < 120; ++i) {
      std::string s = valid;
      const int flips = 1 + static_cast<int>(rng() % 6);
      for (int k = 0; k < flips; ++k) {
        const size_t at = rng() % s.size();
        // Mostly bytes the formats use (digits, separators, signs, line ends), so that
        // the damage reaches past the first check.
        const char pool[] = "0123456789.,;\t\r\n-+eE \"{}[]:";
        s[at] = (rng() % 4) ? pool[rng() % (sizeof pool - 1)] : static_cast<char>(rng() % 256);
      }
      EXPECT_TRUE(survives(s)) << file << " mutation " << i;
    }
  }
  for (int i = 0; i < 100; ++i) {
    std::string s;
    const size_t len = rng() % 400;
    for (size_t k = 0; k < len; ++k) s.push_back(static_cast<char>(rng() % 256));
    EXPECT_TRUE(survives(s)) << "random " << i;
  }
}

// The fuzz targets' committed seeds of the instrument quirks (fuzz/seeds/import_*):
// each as its name says, imported or refused by name, and each surviving damage.
TEST(ImportFuzz, CommittedSeedsOfTheQuirks) {
  const struct {
    const char* file;
    const char* refusal;  // the start of the refusal; nullptr: it imports
  } seeds[] = {
      {"import_pssession/trailing_bom.pssession", nullptr},
      {"import_pssession/nul_padding.pssession", nullptr},
      {"import_pssession/trailing_blanks.pssession", nullptr},
      {"import_pssession/no_byte_order_mark.pssession", nullptr},
      {"import_pssession/three_measurements.pssession", nullptr},
      {"import_csv/utf16le_without_mark.csv", nullptr},
      {"import_csv/utf16be_without_mark.csv", nullptr},
      {"import_csv/no_final_line_break.csv", nullptr},
      {"import_csv/incomplete_last_cycle.csv", nullptr},
      {"import_csv/time_gap_in_a_branch.csv", nullptr},
      {"import_csv/ca_one_row_before_the_step.csv", nullptr},
      {"import_csv/ca_time_gap.csv", "No rows for 3 s between rows 6 and 7 of data file ["},
      {"import_csv/nova_two_procedures.txt", nullptr},
      {"import_gamry/no_final_line_break.DTA", nullptr},
      {"import_gamry/incomplete_last_cycle.DTA", nullptr},
      {"import_gamry/tables_recorded_apart.DTA", nullptr},
  };
  std::mt19937 rng(20261231);
  for (const auto& seed : seeds) {
    const std::string path = std::string(ZAN_SOURCE_DIR) + "/fuzz/seeds/" + seed.file;
    std::string bytes;
    ASSERT_TRUE(read_whole_file(path, bytes)) << path;
    const std::string refused =
        test::fatal_message([&] { import_curve(parse_measured(bytes, path), {}, ExperimentParameters(), path); });
    if (seed.refusal) {
      EXPECT_EQ(refused.rfind(seed.refusal, 0), 0u) << seed.file << ": " << refused;
    } else {
      EXPECT_EQ(refused, "") << seed.file;
    }
    for (int i = 0; i < 40; ++i) {
      std::string s = bytes;
      s[rng() % s.size()] = static_cast<char>(rng() % 256);
      EXPECT_TRUE(survives(s)) << seed.file << " mutation " << i;
    }
  }
}

TEST(ImportFuzz, DeepJsonNestingIsRefused) {
  std::string deep(100000, '[');
  EXPECT_TRUE(survives("{\"measurements\":" + deep));
}

}  // namespace
}  // namespace zan
