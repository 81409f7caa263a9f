// One grid folder, several processes: a second run is refused while the first writes
// there, shards of a grid run side by side, and the locks go with a process however
// it ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/session_fixture.h"

extern char** environ;

namespace zan {
namespace {

namespace fs = std::filesystem;

class GridFolder : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    // 20000 reversible CVs: seconds of work on one thread, so that the first run is
    // still at it when the second comes (it is killed then, not waited for).
    write(dir / "long.mec", read(dir / "revers.mec") + "Analysis\r\nE 1 -500 -301 1\r\nSR 0.01 1 0.01\r\n");
    write(dir / "short.mec", read(dir / "revers.mec") + "Analysis\r\nSR 0.1 0.35 0.1\r\n");
  }
  void TearDown() override {
    stop_first();
    SessionTest::TearDown();
  }

  /// Starts the program in the folder in the background and waits until it holds the
  /// lock file (its pid written there).
  void start_first(const std::string& args, const std::string& lock_file) {
    const std::string command = "cd '" + dir.string() + "' && exec '" ZAN_BINARY "' --display=none " + args +
                                " < /dev/null > first.txt 2>&1";
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    ASSERT_EQ(posix_spawn(&first_, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    const std::string pid = std::to_string(first_) + "\n";
    // Bounded: a sanitizer build starts slowly, but not this slowly.
    for (int i = 0; i < 6000 && read(dir / lock_file) != pid; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(read(dir / lock_file), pid) << read(dir / "first.txt");
  }

  /// Ends the background run with SIGKILL, the one end it cannot tidy up after.
  void stop_first() {
    if (first_ <= 0) return;
    ::kill(first_, SIGKILL);
    int status = 0;
    ::waitpid(first_, &status, 0);
    first_ = 0;
  }

  std::string unwrapped() const {
    std::string s = out;
    std::erase(s, '\n');
    return s;
  }

  pid_t first_ = 0;
};

TEST_F(GridFolder, ASecondRunIsRefusedNamingTheFirstAndShardsShareTheFolder) {
  struct Case {
    const char* first;
    const char* lock_file;  // the file the first run writes its pid to
    const char* second;
    int status;
    const char* refusal;  // with the first's pid after "process "; empty: it runs
  } cases[] = {
      {"--report-only --jobs 1 long.mec", "logout.lock", "short.mec", 1,
       "Grid folder in use [logout.lock]: process %d is running an analysis grid here."},
      {"--report-only --jobs 1 long.mec", "logout.lock", "--shard 0/2 short.mec", 1,
       "Grid folder in use [logout.lock]: process %d is running an analysis grid here."},
      {"--report-only --jobs 1 --shard 0/2 long.mec", "logout.0-of-2.lock", "--report-only --shard 0/2 long.mec",
       1, "Grid folder in use [logout.0-of-2.lock]: process %d is running this shard here."},
      {"--report-only --jobs 1 --shard 0/2 long.mec", "logout.0-of-2.lock", "--merge long.mec", 1,
       "Grid folder in use [logout.lock]: process %d is running an analysis grid here."},
      {"--report-only --jobs 1 --shard 0/2 long.mec", "logout.0-of-2.lock", "short.mec", 1,
       "Grid folder in use [logout.lock]: process %d is running an analysis grid here."},
      // Another shard of the folder's grids runs beside it (20 rows).
      {"--report-only --jobs 1 --shard 0/2 long.mec", "logout.0-of-2.lock",
       "--report-only --shard 7/1000 long.mec", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " | " + c.second);
    start_first(c.first, c.lock_file);
    if (HasFatalFailure()) return;
    EXPECT_EQ(zan(c.second, ""), c.status) << out;
    if (*c.refusal) {
      char refusal[200];
      std::snprintf(refusal, sizeof refusal, c.refusal, static_cast<int>(first_));
      EXPECT_NE(unwrapped().find(refusal), std::string::npos) << out;
      // Nothing written: the first runs without curve files and puts its report in
      // place when it is complete; the second wrote neither.
      EXPECT_FALSE(fs::exists(dir / "l0000001.sim"));
      EXPECT_FALSE(fs::exists(dir / "logout"));
    } else {
      EXPECT_TRUE(fs::exists(dir / "logout.7-of-1000")) << out;
      fs::remove(dir / "logout.7-of-1000");
    }
    stop_first();
    // The killed run's lock went with it: the folder takes the next run at once.
    EXPECT_EQ(zan("short.mec", ""), 0) << out;
    EXPECT_TRUE(fs::exists(dir / "l0000003.sim"));
    // A run that ends leaves no lock file behind; a killed one leaves its shard's.
    EXPECT_FALSE(fs::exists(dir / "logout.lock"));
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string n = e.path().filename().string();
      if (n.starts_with("logout") || n.starts_with("l0")) fs::remove(e.path());
    }
  }
}

// A grid killed at any moment (SIGKILL, which nothing can catch, or SIGTERM, which
// stops it at the next row) keeps the previous report whole; what the killed run got
// to is in logout.part, a prefix of the report it would have written, and a stop by
// SIGTERM ends it with where it stopped. A whole rerun then leaves exactly the
// report and the curve files of its own grid, none of an earlier one.
TEST_F(GridFolder, AKilledGridKeepsThePreviousReportAndARerunLeavesNoUnlistedCurve) {
  // The earlier grid has 150 rows, the new one 120: the earlier run's files 121 to
  // 150 are listed by no report once the new one is complete.
  write(dir / "old.mec", read(dir / "revers.mec") + "Analysis\r\nE 1 -500 -451 1\r\nSR 0.1 0.35 0.1\r\n");
  write(dir / "new.mec", read(dir / "revers.mec") + "Analysis\r\nE 1 -500 -461 1\r\nSR 0.1 0.35 0.1\r\n");
  // Each grid run whole in a folder of its own, to compare with.
  for (const char* grid : {"old", "new"}) {
    const fs::path ref = dir / (std::string("ref_") + grid);
    fs::create_directory(ref);
    write(ref / (std::string(grid) + ".mec"), read(dir / (std::string(grid) + ".mec")));
    const std::string run =
        "cd '" + ref.string() + "' && '" ZAN_BINARY "' --display=none " + grid + ".mec < /dev/null > /dev/null";
    ASSERT_EQ(WEXITSTATUS(std::system(run.c_str())), 0);
  }
  const std::string whole = read(dir / "ref_new" / "logout");
  ASSERT_EQ(zan("old.mec", ""), 0) << out;
  const std::string previous = read(dir / "logout");
  ASSERT_FALSE(whole == previous);

  const std::string stop_line = "Analysis stopped before row ";
  int stopped_by_term = 0, complete_before_term = 0;
  for (int round = 0; round < 16; ++round) {
    SCOPED_TRACE(round);
    const int sig = round % 2 == 0 ? SIGKILL : SIGTERM;
    const std::string command = "cd '" + dir.string() +
                                "' && exec '" ZAN_BINARY
                                "' --display=none --jobs 3 new.mec < /dev/null > /dev/null 2>&1";
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    fs::remove(dir / "logout.part");
    ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    // SIGKILL at moments from the start of the process, SIGTERM from the start of the
    // grid (its report opened), the same moments each time: a slow build starts
    // slowly, and its SIGTERMs still meet the grid under way.
    if (sig == SIGTERM) {
      for (int i = 0; i < 6000 && !fs::exists(dir / "logout.part"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds((round * 37) % 61));
    ::kill(pid, sig);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);

    const std::string report = read(dir / "logout");
    EXPECT_TRUE(report == previous || report == whole) << report.size() << " bytes";
    // A grid complete before the signal: it ended normally, or the signal met the
    // program on its way out, the report already in place.
    if (sig == SIGTERM && ((WIFEXITED(status) && WEXITSTATUS(status) == 0) ||
                           (WIFSIGNALED(status) && report == whole && !fs::exists(dir / "logout.part")))) {
      ++complete_before_term;
    }
    if (fs::exists(dir / "logout.part")) {
      std::string part = read(dir / "logout.part");
      const size_t mark = part.rfind(stop_line);
      const bool marked = mark != std::string::npos && (mark == 0 || part[mark - 1] == '\n');
      if (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) {
        // Stopped by its own hand: whole rows, then the line that says where.
        ++stopped_by_term;
        ASSERT_TRUE(marked) << part.substr(part.size() > 200 ? part.size() - 200 : 0);
        const std::string rows = part.substr(0, mark);
        EXPECT_TRUE(rows.size() >= 2 && rows.compare(rows.size() - 2, 2, "\r\n") == 0);
        unsigned long long next = 0, total = 0;
        ASSERT_EQ(std::sscanf(part.c_str() + mark, "Analysis stopped before row %llu of %llu", &next, &total), 2);
        EXPECT_EQ(total, 120u);
        const size_t table = rows.find("Starting Analyse mode...\r\n\r\n");
        ASSERT_NE(table, std::string::npos);
        size_t lines = 0;
        for (size_t at = rows.find("\r\n", table); at != std::string::npos; at = rows.find("\r\n", at + 2))
          ++lines;
        EXPECT_EQ(lines, 2u + 2u + (next - 1));  // the blank line, the two header lines, the rows
        part = rows;
      }
      EXPECT_TRUE(whole.compare(0, part.size(), part) == 0) << "logout.part is no prefix of the report";
    }
    // Every curve file in place is whole, the earlier run's or the new one's: each is
    // written aside and renamed.
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.path().extension() != ".sim") continue;
      const std::string bytes = read(e.path()), n = e.path().filename().string();
      EXPECT_TRUE(bytes == read(dir / "ref_new" / n) || bytes == read(dir / "ref_old" / n)) << n;
    }
  }
  // A SIGTERM comes after the report is opened: each one stops the grid where it is,
  // unless the grid was complete before it.
  EXPECT_EQ(stopped_by_term + complete_before_term, 8);
  EXPECT_GT(stopped_by_term, 0);

  ASSERT_EQ(zan("new.mec", ""), 0) << out;
  EXPECT_TRUE(read(dir / "logout") == whole);
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    EXPECT_TRUE(n.ends_with(".mec") || n == "logout" || n.starts_with("ref_") || n == "keys.txt" ||
                n == "transcript.txt" ||
                (n.size() == 12 && n.starts_with("l0000") && n.ends_with(".sim") && n <= "l0000120.sim"))
        << n;
  }
  EXPECT_TRUE(fs::exists(dir / "l0000120.sim"));
  EXPECT_FALSE(fs::exists(dir / "l0000121.sim"));
  for (int n = 1; n <= 120; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "l%07d.sim", n);
    EXPECT_TRUE(read(dir / name) == read(dir / "ref_new" / name)) << name;
  }
}

}  // namespace
}  // namespace zan
