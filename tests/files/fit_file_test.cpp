#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/fatal_error.h"
#include "files/fit_file.h"
#include "tests/fatal_expect.h"

namespace zan {
namespace {

class FitFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("zan_fit_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    path = (dir / "abc.fit").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string bytes() {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void write(const std::string& b) { std::ofstream(path, std::ios::binary) << b; }
  std::string message_of_get(Model& m) {
    return test::fatal_message([&] { get_fit(m, path); });
  }
  std::filesystem::path dir;
  std::string path;
};

TEST_F(FitFileTest, RoundTripRestoresTheWholeStateBitForBit) {
  Model m;
  m.curves.nexp = 1001;
  for (int i = 0; i < MAX_POINTS; ++i) m.curves.iexp[i] = static_cast<float>(i) * 1e-9f;
  m.opt.count = 3;
  m.opt.codes[0] = 0;
  m.opt.codes[1] = 8 + PK_KE;
  m.opt.codes[2] = 8 * 3 + PK_C;
  // A simplex has one vertex more than it has parameters, so the rows include r = MAX_PARAMS.
  // Every entry is distinct, such as 203.125 at r = 2, k = 3, so a shifted or swapped one shows.
  for (int r = 0; r <= MAX_PARAMS; ++r) {
    for (int k = 0; k < MAX_PARAMS; ++k) m.simplex.vertex[r][k] = r * 100.0 + k + 0.125;
    m.simplex.err[r] = 1.0 / (r + 3);
  }
  m.opt.steps[0] = 30;
  m.simplex.best = 2;
  m.simplex.worst = 1;
  m.ranges.nranges = 2;
  m.ranges.lo[0] = 10;
  m.ranges.hi[0] = 500;
  m.ranges.lo[1] = 600;
  m.ranges.hi[1] = 1001;
  m.scale.scaled = 1;
  put_fit(m, path);

  const std::string b = bytes();
  ASSERT_EQ(b.size(), 19800u);  // 20 bytes of title and line end, then the block
  EXPECT_EQ(b.substr(0, 20), "/* Best-fitting */\r\n");
  int16_t nexp;
  std::memcpy(&nexp, b.data() + 20, 2);
  EXPECT_EQ(nexp, 1001);

  Model back;
  get_fit(back, path);
  EXPECT_EQ(back.curves.nexp, 1001);
  EXPECT_EQ(std::memcmp(back.curves.iexp, m.curves.iexp, sizeof(float) * MAX_POINTS), 0);
  EXPECT_EQ(std::memcmp(back.simplex.vertex, m.simplex.vertex, sizeof m.simplex.vertex), 0);
  EXPECT_EQ(std::memcmp(back.simplex.err, m.simplex.err, sizeof m.simplex.err), 0);
  EXPECT_EQ(std::memcmp(back.opt.codes, m.opt.codes, sizeof m.opt.codes), 0);
  EXPECT_EQ(back.simplex.best, 2);
  EXPECT_EQ(back.simplex.worst, 1);
  EXPECT_EQ(back.ranges.nranges, 2);
  EXPECT_EQ(back.ranges.hi[1], 1001);
  EXPECT_EQ(back.scale.scaled, 1);
}

// A resumed fit whose parameters were all deselected keeps the vertex indexes of its
// earlier simplex; the file it saves must load again.
TEST_F(FitFileTest, DeselectedFitReadsBack) {
  Model m;
  m.curves.nexp = 10;
  m.opt.count = 0;
  // Both indexes lie above the count of 0, so the reader has to bound them by the simplex capacity
  // and not by the count. 20 is the highest index it takes; 21 is refused below.
  m.simplex.best = 3;
  m.simplex.worst = 20;
  put_fit(m, path);
  Model back;
  EXPECT_EQ(message_of_get(back), "");
  EXPECT_EQ(back.opt.count, 0);
  EXPECT_EQ(back.simplex.best, 3);
  EXPECT_EQ(back.simplex.worst, 20);
}

TEST_F(FitFileTest, BadFilesAreRefusedAndChangeNothing) {
  Model good;
  good.curves.nexp = 10;
  good.ranges.nranges = 1;
  good.ranges.hi[0] = 10;
  put_fit(good, path);
  const std::string valid = bytes();

  auto with_int16 = [&](size_t offset, int16_t v) {
    std::string b = valid;
    std::memcpy(&b[20 + offset], &v, 2);
    return b;
  };
  // The file's message, then where (the title's line, or the byte from the file's
  // start) and what was expected there.
  const std::string wrong = "Wrong source fit-file [" + path + "].";
  const std::string title = wrong + " Line 1: the title /* Best-fitting */ was expected.";
  const std::string short_block = wrong + " It ends in its fit state, 19780 bytes after the title.";
  const auto at = [&](size_t offset, const std::string& expected) {
    return wrong + " Byte " + std::to_string(20 + offset) + ": " + expected + ".";
  };
  struct Case {
    const char* what;
    std::string content, message;
  } cases[] = {
      {"empty", "", title},
      {"wrong title", "/* Best fitting */\r\n" + valid.substr(20), title},
      {"short block", valid.substr(0, 5000), short_block},
      {"nexp past the arrays", with_int16(0, 4001), at(0, "a point count from 0 to 4000 was expected")},
      {"21 parameters", with_int16(2, 21), at(2, "a number of fitted parameters from 0 to 20 was expected")},
      {"negative count", with_int16(2, -1), at(2, "a number of fitted parameters from 0 to 20 was expected")},
      {"best past the simplex", with_int16(16044, 21), at(16044, "the best vertex, 0 to 20, was expected")},
      {"worst negative", with_int16(16046, -1), at(16046, "the worst vertex, 0 to 20, was expected")},
      {"11 ranges", with_int16(19736, 11), at(19736, "a number of ranges from 0 to 10 was expected")},
      {"range past the curve", with_int16(19758, 11),
       at(19758, "the end point of range 1, 0 to the point count, was expected")},
  };
  for (const auto& c : cases) {
    write(c.content);
    Model m;
    m.curves.nexp = 77;
    EXPECT_EQ(message_of_get(m), c.message) << c.what;
    EXPECT_EQ(m.curves.nexp, 77) << c.what;
  }
  std::filesystem::remove(path);
  Model m;
  EXPECT_EQ(message_of_get(m), "Unable to read fit-file [" + path + "].");
}

}  // namespace
}  // namespace zan
