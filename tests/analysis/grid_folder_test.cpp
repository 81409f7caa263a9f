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
    const std::string command =
        "cd '" + dir.string() + "' && exec '" ZAN_BINARY "' --display=none " + args + " < /dev/null > first.txt 2>&1";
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
      {"--report-only --jobs 1 --shard 0/2 long.mec", "logout.0-of-2.lock", "--report-only --shard 0/2 long.mec", 1,
       "Grid folder in use [logout.0-of-2.lock]: process %d is running this shard here."},
      {"--report-only --jobs 1 --shard 0/2 long.mec", "logout.0-of-2.lock", "--merge long.mec", 1,
       "Grid folder in use [logout.lock]: process %d is running an analysis grid here."},
      {"--report-only --jobs 1 --shard 0/2 long.mec", "logout.0-of-2.lock", "short.mec", 1,
       "Grid folder in use [logout.lock]: process %d is running an analysis grid here."},
      // Another shard of the folder's grids runs beside it (20 rows).
      {"--report-only --jobs 1 --shard 0/2 long.mec", "logout.0-of-2.lock", "--report-only --shard 7/1000 long.mec",
       0, ""},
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
      // Nothing written: the first runs without curve files, the second wrote none.
      EXPECT_FALSE(fs::exists(dir / "l0000001.sim"));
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

}  // namespace
}  // namespace zan
