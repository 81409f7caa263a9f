// The global fit of a series started as zan --fit-set, headless: three scan rates of
// the quasi-reversible couple of quasi.mec, made by the engine and saved as curve
// files beside the set file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "files/curve_file.h"
#include "tests/engine/sim_fixture.h"
#include "tests/session_fixture.h"

namespace zan {
namespace {

class FitSetSession : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    // E -500 mV, Ke 0.01 cm/s, alpha 0.5, as quasi.mec; 0 to -1 V and back.
    struct Curve {
      const char* file;
      double sr;
    } curves[] = {{"slow.sim", 0.05}, {"mid.sim", 0.2}, {"fast.prn", 1.0}};
    for (const Curve& c : curves) {
      test::SimFixture e;
      e.model.mech.redox[0].Ke = 0.01;
      e.model.par.SR = c.sr;
      e.model.par.ST = 0.002 / c.sr;
      e.simulate();
      put_curve(e.model, (dir / c.file).string());
    }
    write(dir / "series.mec", read(dir / "quasi.mec"));
  }
  bool shown(const std::string& text) const { return out.find(text) != std::string::npos; }
};

// The ASCII curve carries no experiment: it takes quasi.mec's, and its own scan rate
// from the set file.
const char kSeries[] =
    "# three scan rates of one quasi-reversible couple\n"
    "slow.sim\n"
    "mid.sim ; range 0 1001\n"
    "\n"
    "fast.prn ; SR 1\n";

TEST_F(FitSetSession, RecoversTheCoupleAndResumesFromItsFitFile) {
  write(dir / "series.set", kSeries);
  ASSERT_EQ(zan("--fit-set series.set", "Yo e 1 -0.47\no ke 1 0.03\no a 1 0.4\nex\nRUN\nYseries\n0\nY"), 0) << out;
  // The result block names each curve with its error and line.
  for (const char* curve :
       {"[slow.sim] Error (1 - r): ", "[mid.sim] Error (1 - r): ", "[fast.prn] Error (1 - r): "}) {
    EXPECT_TRUE(shown(curve)) << curve << "\n" << out;
  }
  const std::string log = read(dir / "series.log");
  // The last table: E (V), Ke and alpha of couple 1, then each curve's error.
  const size_t table_row = log.rfind("\n[ 1] ");  // the uncertainty block follows the table
  ASSERT_NE(table_row, std::string::npos) << log;
  const size_t row = table_row + 1;
  const char* p = log.c_str() + row + 5 + 22;
  char* end = nullptr;
  EXPECT_NEAR(std::strtod(p, &end), -0.500, 0.0015) << log.substr(row);
  EXPECT_NEAR(std::strtod(end, &end), 0.01, 0.0005) << log.substr(row);
  EXPECT_NEAR(std::strtod(end, &end), 0.5, 0.02) << log.substr(row);
  const size_t errors = log.rfind("Curve  1 - r       File\r\n");
  ASSERT_NE(errors, std::string::npos);
  EXPECT_NE(log.find("  slow.sim\r\n", errors), std::string::npos);
  EXPECT_NE(log.find("  mid.sim\r\n", errors), std::string::npos);
  EXPECT_NE(log.find("  fast.prn\r\n\r\n", errors), std::string::npos);

  // The set's fit file: its title, a single fit's block, the count and three records.
  const std::string fit = read(dir / "series.fit");
  ASSERT_EQ(fit.size(), 24u + 19780u + 2u + 3u * 44u);
  EXPECT_EQ(fit.compare(0, 24, "/* Best-fitting-set */\r\n"), 0);
  const auto u16 = [&fit](size_t at) {
    return static_cast<int>(static_cast<unsigned char>(fit[at]) | (static_cast<unsigned char>(fit[at + 1]) << 8));
  };
  EXPECT_EQ(u16(24 + 2), 3);      // parameters
  EXPECT_EQ(u16(24 + 19780), 3);  // curves
  for (int k = 0; k < 3; ++k) {
    const size_t r = 24 + 19780 + 2 + 44 * k;
    EXPECT_EQ(u16(r), 1001) << k;       // points
    EXPECT_EQ(u16(r + 2), 1) << k;      // one range
    EXPECT_EQ(u16(r + 4), 0) << k;      // from point 0
    EXPECT_EQ(u16(r + 24), 1001) << k;  // to the end
  }

  // Resumed: the fit file, then the mechanism; one more cycle, nothing refused.
  ASSERT_EQ(zan("--fit-set series.set", "YYex\nRUN\nN1\nN"), 0) << out;
  EXPECT_TRUE(shown("Maximum number of cycles in fit (0 for infinite): 1")) << out;
  EXPECT_FALSE(shown("Cannot fit")) << out;

  // A set that lost a curve cannot resume that fit file.
  write(dir / "series.set", "slow.sim\nmid.sim\n");
  EXPECT_EQ(zan("--fit-set series.set", "YY"), 1) << out;
  EXPECT_TRUE(shown("Wrong source fit-file [series.fit].")) << out;
}

TEST_F(FitSetSession, SetsThatCannotBeFitted) {
  struct Case {
    const char* set;
    int status;
    const char* message;
  } cases[] = {
      {"missing.sim\n", 1, "Unable to read simulation file [missing.sim]."},
      {"slow.sim\nmid.sim ; XX 1\n", 1, "Wrong fit-set file [series.set line 2]."},
      {"slow.sim ; conc 3 1\n", 1, "Wrong fit-set file [series.set line 1]."},
      {"slow.sim ; range 5 2000\n", 1, "Wrong fit-set file [series.set line 1]."},
      {"slow.mec\n", 1, "Wrong fit-set file [series.set line 1]."},
      {"# nothing\n\n", 1, "Wrong fit-set file [series.set]."},
      {"slow.sim\nfast.prn ; SR 1 ; SI 1\n", 0,
       "Cannot fit curve 2 (fast.prn):\nthe simulation has 2001 points and the measured "
       "curve 1001.\n"},
      {"slow.sim ; range 7 7\n", 0,
       "Cannot fit curve 1 (slow.sim):\nthe optimisation ranges cover fewer than two points.\n"},
  };
  for (const Case& c : cases) {
    write(dir / "series.set", c.set);
    EXPECT_EQ(zan("--fit-set series.set", "Yo e 1 -0.47\nex\nRUN\n\x1bN"), c.status) << c.set;
    EXPECT_TRUE(shown(c.message)) << c.set << "\n" << out;
  }
}

TEST_F(FitSetSession, OneThreadOrOnePerCurveWriteTheSameFiles) {
  write(dir / "series.set", kSeries);
  const std::string keys = "Yo e 1 -0.47\no ke 1 0.03\no a 1 0.4\nex\nRUN\nYseries\n8\nY";
  ASSERT_EQ(zan("--jobs 1 --fit-set series.set", keys), 0) << out;
  const std::string fit = read(dir / "series.fit"), log = read(dir / "series.log");
  std::filesystem::remove(dir / "series.fit");
  ASSERT_EQ(zan("--fit-set series.set", keys), 0) << out;
  EXPECT_EQ(read(dir / "series.fit"), fit);
  EXPECT_EQ(read(dir / "series.log"), log);
  EXPECT_NE(log.find("Curve  1 - r       File"), std::string::npos);
}

TEST_F(FitSetSession, CommandLinesThatCannotBeFollowed) {
  struct Case {
    const char* args;
    const char* message;
  } cases[] = {
      {"--fit-set", "zan: --fit-set needs a fit-set file"},
      {"--fit-set=", "zan: --fit-set needs a fit-set file"},
      {"--fit-set series.set revers.mec", "zan: --fit-set and a start-up file exclude each other"},
      {"--import slow.sim --fit-set series.set", "zan: --import and --fit-set exclude each other"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zan(c.args, ""), 2) << c.args;
    EXPECT_TRUE(shown(c.message)) << c.args << "\n" << out;
  }
}

}  // namespace
}  // namespace zan
