// Shards of an analysis grid and their merge, headless: the merged report and the
// curve files are those of one machine's run; a missing, incomplete or foreign
// partial report is named and nothing is written.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "analysis/grid_shards.h"
#include "base/digest.h"
#include "tests/session_fixture.h"

namespace zan {
namespace {

namespace fs = std::filesystem;

class GridShard : public SessionTest {
 protected:
  // 20 reversible CVs: 5 potentials x 4 scan rates, the 5 rows of SR 0 not simulated.
  void SetUp() override {
    SessionTest::SetUp();
    mec = read(dir / "revers.mec") + "Analysis\r\nE 1 -500 -400 25\r\nSR 0 0.35 0.1\r\n";
    write(dir / "g.mec", mec);
    fs::create_directory(dir / "one");
    write(dir / "one" / "g.mec", mec);
    std::string cmd =
        "cd '" + (dir / "one").string() + "' && '" ZAN_BINARY "' --display=none g.mec < /dev/null > /dev/null";
    ASSERT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0);
  }

  /// Name -> bytes of the report and curve files of a folder.
  static std::map<std::string, std::string> outputs(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(folder)) {
      const std::string n = e.path().filename().string();
      // Partial reports such as logout.1-of-3 match neither condition, so a folder that still
      // holds them can equal the reference folder.
      if (n == "logout" || e.path().extension() == ".sim") files[n] = read(e.path());
    }
    return files;
  }

  // Runs shards 0 to n-1 one after another and returns the first non-zero status, leaving the
  // later shards unrun. A finished shard exits with 0, unlike a whole analysis. The extra options
  // are joined directly to "--shard" and must end with a space.
  int shards(int n, const std::string& extra = "") {
    for (int k = 0; k < n; ++k) {
      const int status = zan(extra + "--shard " + std::to_string(k) + "/" + std::to_string(n) + " g.mec", "");
      if (status != 0) return status;
    }
    return 0;
  }

  // The console breaks long messages at its right edge, so a message is searched for with the line
  // feeds taken out.
  std::string unwrapped() const {
    std::string s = out;
    std::erase(s, '\n');
    return s;
  }

  std::string mec;
};

TEST_F(GridShard, MergedShardsAreOneMachinesRun) {
  for (int n : {1, 3, 7, 25}) {  // 25 shards of 20 rows: five of them empty
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.path().filename().string().rfind("logout", 0) == 0 || e.path().extension() == ".sim")
        fs::remove(e.path());
    }
    ASSERT_EQ(shards(n), 0) << n << out;
    ASSERT_EQ(zan("--merge g.mec", ""), 0) << n << out;
    EXPECT_NE(out.find("Merged " + std::to_string(n) + " shards: 20 rows in [logout]."), std::string::npos);
    EXPECT_TRUE(outputs(dir) == outputs(dir / "one")) << n;
  }
  // An empty shard's partial report holds its two lines alone, with the FNV-1a
  // digest of the mechanism file and that of no rows (the FNV-1a offset basis).
  uint64_t digest = 0;
  ASSERT_TRUE(file_digest((dir / "g.mec").string(), digest));
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
  EXPECT_EQ(read(dir / "logout.0-of-25"),
            std::string("/* ZAN partial report 0 of 25: 0 rows from row 1 of 20, mechanism ") + hex +
                " */\r\n/* end of partial report 0 of 25: 0 rows, digest cbf29ce484222325 */\r\n");
  // A shard with rows: its last line holds the digest of their bytes.
  const std::string part = read(dir / "logout.1-of-25");
  const size_t rows = part.find("\r\n") + 2, tail = part.rfind("/* end of");
  char end_line[120];
  std::snprintf(end_line, sizeof end_line, "/* end of partial report 1 of 25: 1 rows, digest %016llx */\r\n",
                static_cast<unsigned long long>(digest_bytes(part.substr(rows, tail - rows))));
  EXPECT_EQ(part.substr(tail), end_line);
  EXPECT_NE(read(dir / "logout.1-of-25").find(" not simulated: SR = 0 (must be above 0 V/s)\r\n"),
            std::string::npos);
}

TEST_F(GridShard, ShardRowsAreContiguousBlocksInGridOrder) {
  struct Case {
    uint64_t total;
    int k, n;
    uint64_t first, end;
  } cases[] = {
      {20, 0, 3, 0, 6},
      {20, 1, 3, 6, 13},
      {20, 2, 3, 13, 20},
      {3, 0, 4, 0, 0},
      {3, 3, 4, 2, 3},
      {0, 0, 2, 0, 0},
      {10000000000000000000ull, 1, 2, 5000000000000000000ull, 10000000000000000000ull},
  };
  for (const auto& c : cases) {
    const RowRange r = shard_rows(c.total, c.k, c.n);
    EXPECT_EQ(r.first, c.first) << c.total << " " << c.k << "/" << c.n;
    EXPECT_EQ(r.end, c.end) << c.total << " " << c.k << "/" << c.n;
  }
}

TEST_F(GridShard, AShardRunAgainReplacesItsOwnOutputsOnly) {
  ASSERT_EQ(shards(3), 0) << out;
  // Rows 1..6 are shard 0's, 7..13 shard 1's.
  write(dir / "l0000006.sim", "not shard 1's");
  ASSERT_EQ(zan("--shard 1/3 g.mec", ""), 0) << out;
  // The marker text survives because row 6 lies outside the block of shard 1, even though it
  // borders on it.
  EXPECT_EQ(read(dir / "l0000006.sim"), "not shard 1's");
  EXPECT_TRUE(read(dir / "l0000007.sim") == read(dir / "one" / "l0000007.sim"));
  // Rows are collected under the .part name, which must be gone once the shard has finished.
  EXPECT_FALSE(fs::exists(dir / "logout.1-of-3.part"));
  EXPECT_FALSE(fs::exists(dir / "logout"));  // a shard writes no report of its own
}

TEST_F(GridShard, ReportOnlyWritesTheReportAndNoCurve) {
  ASSERT_EQ(zan("--report-only g.mec", ""), 0) << out;
  EXPECT_TRUE(read(dir / "logout") == read(dir / "one" / "logout"));
  ASSERT_EQ(shards(2, "--report-only "), 0) << out;
  ASSERT_EQ(zan("--merge g.mec", ""), 0) << out;
  EXPECT_TRUE(read(dir / "logout") == read(dir / "one" / "logout"));
  EXPECT_EQ(outputs(dir).size(), 1u);  // logout alone
}

TEST_F(GridShard, MergeRefusesWhatIsNotOneCompleteShardingOfThisGrid) {
  ASSERT_EQ(shards(3), 0) << out;
  const std::string part1 = read(dir / "logout.1-of-3");
  struct Case {
    const char* what;
    std::function<void()> damage;
    std::string message;
  } cases[] = {
      {"missing", [&] { fs::remove(dir / "logout.1-of-3"); }, "Missing shard [logout.1-of-3]."},
      {"killed mid-write",
       [&] {
         fs::remove(dir / "logout.1-of-3");
         write(dir / "logout.1-of-3.part", part1.substr(0, 200));
       },
       "Incomplete shard [logout.1-of-3]: its run did not finish."},
      {"cut short", [&] { write(dir / "logout.1-of-3", part1.substr(0, part1.size() - 10)); },
       "Incomplete shard [logout.1-of-3]."},
      {"a row lost",
       [&] {
         std::string p = part1;
         p.erase(p.find("\r\n") + 2, p.find("\r\n", p.find("\r\n") + 2) - p.find("\r\n"));
         write(dir / "logout.1-of-3", p);
       },
       "Altered shard [logout.1-of-3]: its rows are not those its last line vouches for."},
      // A changed value in one row, the rows' count and layout as they were.
      {"a value changed",
       [&] {
         std::string p = part1;
         const size_t row = p.find("\r\n") + 2;
         const size_t digit = p.find_first_of("123456789", p.find("E-0", row) - 7);
         p[digit] = p[digit] == '9' ? '8' : static_cast<char>(p[digit] + 1);
         write(dir / "logout.1-of-3", p);
       },
       "Altered shard [logout.1-of-3]: its rows are not those its last line vouches for."},
      {"a row doubled",
       [&] {
         std::string p = part1;
         const size_t row = p.find("\r\n") + 2;
         p.insert(row, p.substr(row, p.find("\r\n", row) + 2 - row));
         write(dir / "logout.1-of-3", p);
       },
       "Altered shard [logout.1-of-3]: its rows are not those its last line vouches for."},
      {"another grid",
       [&] {
         std::string p = part1;
         const size_t at = p.find("mechanism ") + 10;  // a digit of the mechanism digest
         p[at] = p[at] == '0' ? '1' : '0';
         write(dir / "logout.1-of-3", p);
       },
       "Foreign shard [logout.1-of-3]: it belongs to another grid."},
      {"another sharding", [&] { write(dir / "logout.0-of-2", part1); },
       "Foreign shard [logout.0-of-2]: the folder holds partial reports of two shardings."},
      {"nothing",
       [&] {
         for (int k = 0; k < 3; ++k) fs::remove(dir / ("logout." + std::to_string(k) + "-of-3"));
       },
       "Missing shard [logout.0-of-N]."},
  };
  const std::map<std::string, std::string> partials = [&] {
    std::map<std::string, std::string> p;
    for (int k = 0; k < 3; ++k)
      p["logout." + std::to_string(k) + "-of-3"] = read(dir / ("logout." + std::to_string(k) + "-of-3"));
    return p;
  }();
  for (const auto& c : cases) {
    for (const auto& [name, bytes] : partials) write(dir / name, bytes);
    fs::remove(dir / "logout.1-of-3.part");
    fs::remove(dir / "logout.0-of-2");
    fs::remove(dir / "logout");
    c.damage();
    EXPECT_EQ(zan("--merge g.mec", ""), 1) << c.what;
    EXPECT_NE(unwrapped().find(c.message), std::string::npos) << c.what << "\n" << out;
    EXPECT_FALSE(fs::exists(dir / "logout")) << c.what;
  }
  // A changed mechanism file makes every partial report foreign.
  for (const auto& [name, bytes] : partials) write(dir / name, bytes);
  write(dir / "g.mec", mec + "\r\n");
  EXPECT_EQ(zan("--merge g.mec", ""), 1);
  EXPECT_NE(unwrapped().find("Foreign shard [logout.0-of-3]: it belongs to another grid."), std::string::npos)
      << out;
}

TEST_F(GridShard, BadShardOptionsAreRefusedOnTheCommandLine) {
  for (const char* args : {"--shard 3/3 g.mec", "--shard 0/0 g.mec", "--shard 1 g.mec", "--shard -1/2 g.mec",
                           "--shard 1/2x g.mec", "--shard", "--shard 0/2", "--merge --shard 0/2 g.mec", "--merge",
                           "--jobs 0 g.mec", "--max-runs x g.mec"}) {
    EXPECT_EQ(zan(args, ""), 2) << args;
    EXPECT_FALSE(fs::exists(dir / "logout")) << args;
  }
  // Only a mechanism file with an Analysis section has a grid to share out.
  EXPECT_EQ(zan("--shard 0/2 revers.mec", ""), 1);
  EXPECT_NE(unwrapped().find("A shard or a merge needs a mechanism file with an Analysis section [revers.mec]."),
            std::string::npos)
      << out;
  write(dir / "x.dat", "");
  EXPECT_EQ(zan("--merge x.dat", ""), 1);
  // After "--" the next argument is the file, whatever it begins with.
  write(dir / "--jobs.mec", mec);
  EXPECT_EQ(zan("--report-only -- --jobs.mec", ""), 0) << out;
  EXPECT_TRUE(read(dir / "logout") == read(dir / "one" / "logout"));
  EXPECT_EQ(zan("-- g.mec extra.mec", ""), 2);
}

}  // namespace
}  // namespace zan
