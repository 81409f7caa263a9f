// The real terminal presenter on a pseudo-terminal: the program runs as it would in a
// terminal window (TERM xterm-256color, a UTF-8 locale), and the test plays the
// terminal, reading what the program draws and typing keys. What the program must do
// to the terminal is checked on the bytes: the alternate screen left on exit and on
// Ctrl+C, the terminal modes given back, the notice of a window too small, braille
// cells or a sixel image for the plot; key decoding through a range edited with
// Ctrl+Right and saved in the fit file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "files/fit_file.h"
#include "model/model.h"

namespace zan {
namespace {

namespace fs = std::filesystem;

long now_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// One run of the program on its own pseudo-terminal.
class PtySession {
 public:
  /// Starts the program in dir with args, on a cols x rows terminal that reports
  /// pixel sizes when cell_px (width, height) is given. da_reply answers the
  /// device-attributes query (empty: the terminal stays silent).
  PtySession(const fs::path& dir, const std::vector<std::string>& args, int cols, int rows,
             std::string da_reply = "\033[?62;22c", int cell_w = 0, int cell_h = 0)
      : da_reply_(std::move(da_reply)) {
    struct winsize ws = {};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_xpixel = static_cast<unsigned short>(cols * cell_w);
    ws.ws_ypixel = static_cast<unsigned short>(rows * cell_h);
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(ZAN_BINARY));
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(ZAN_BINARY, argv.data());
      _exit(127);
    }
  }
  ~PtySession() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  bool started() const { return pid_ > 0 && master_ >= 0; }

  /// Reads until the output from `from` on holds text, or ten seconds pass.
  bool wait_for(const std::string& text, size_t from = 0) {
    const long deadline = now_ms() + 10000;
    while (out.find(text, from) == std::string::npos) {
      if (now_ms() > deadline || !read_some(static_cast<int>(deadline - now_ms()))) return false;
    }
    return true;
  }

  /// Reads whatever comes within ms milliseconds.
  void drain(int ms) {
    const long deadline = now_ms() + ms;
    while (now_ms() < deadline) read_some(static_cast<int>(deadline - now_ms()));
  }

  void type(const std::string& keys) {
    for (size_t done = 0; done < keys.size();) {
      ssize_t n = write(master_, keys.data() + done, keys.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }

  void resize(int cols, int rows) {
    struct winsize ws = {};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &ws);  // the kernel sends SIGWINCH to the program
  }

  /// Drains the output until the program ends (ten seconds at most); its wait status,
  /// or -1.
  int wait_exit() {
    const long deadline = now_ms() + 10000;
    for (;;) {
      int status = 0;
      pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        exited_ = true;
        while (read_some(50)) {
        }
        return status;
      }
      if (now_ms() > deadline) return -1;
      read_some(50);
    }
  }

  /// The terminal modes of the pseudo-terminal as the program left them.
  bool modes(struct termios& t) const { return tcgetattr(master_, &t) == 0; }

  std::string out;

 private:
  // One read within timeout ms; answers the start-up query when it comes.
  bool read_some(int timeout) {
    struct pollfd p = {master_, POLLIN, 0};
    if (poll(&p, 1, timeout < 0 ? 0 : timeout) <= 0 || !(p.revents & POLLIN)) return false;
    char buf[4096];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    out.append(buf, static_cast<size_t>(n));
    if (!answered_ && out.find("\033[c") != std::string::npos) {
      answered_ = true;
      type(da_reply_);
    }
    return true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  bool answered_ = false;
  std::string da_reply_;
};

class TerminalPty : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("zan_pty_" + std::to_string(getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    fs::copy_file(fs::path(ZAN_SOURCE_DIR) / "examples" / "revers.mec", dir / "revers.mec");
  }
  void TearDown() override { fs::remove_all(dir); }

  /// revers.sim beside revers.mec, written by a headless run.
  void simulate_headless() {
    const std::string command = "cd '" + dir.string() +
                                "' && printf 'ex\\nRUN\\n Y N' | '" ZAN_BINARY
                                "' --display=none revers.mec > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  fs::path dir;
};

constexpr char kLeaveAlternateScreen[] = "\033[?1049l";
constexpr char kMechanismPrompt[] = "COMMAND: [sa|ex|o|r|sf]";

// The program ends with exit status code and leaves the terminal reading lines with
// echo again.
void expect_terminal_given_back(PtySession& s, int code) {
  const int status = s.wait_exit();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), code);
  struct termios t;
  ASSERT_TRUE(s.modes(t));
  EXPECT_TRUE(t.c_lflag & ICANON);
  EXPECT_TRUE(t.c_lflag & ECHO);
}

TEST_F(TerminalPty, FatalErrorLeavesTheTerminalWithTheMessageReadable) {
  PtySession s(dir, {"missing.mec"}, 80, 25);
  ASSERT_TRUE(s.started());
  expect_terminal_given_back(s, 1);
  // The normal screen comes back first; the message is written on it after.
  const size_t left = s.out.rfind(kLeaveAlternateScreen);
  ASSERT_NE(left, std::string::npos) << s.out;
  EXPECT_NE(s.out.find("Unable to read mechanism file [missing.mec].", left), std::string::npos) << s.out;
}

TEST_F(TerminalPty, CtrlCRestoresTheTerminalAndEndsWith130) {
  PtySession s(dir, {"revers.mec"}, 80, 25);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.wait_for(kMechanismPrompt)) << s.out;
  const size_t before = s.out.size();
  struct termios during;
  ASSERT_TRUE(s.modes(during));
  EXPECT_FALSE(during.c_lflag & ICANON);  // the program reads key by key
  s.type("\x03");                         // Ctrl+C: SIGINT from the terminal
  expect_terminal_given_back(s, 130);
  EXPECT_NE(s.out.find(kLeaveAlternateScreen, before), std::string::npos);
}

TEST_F(TerminalPty, SmallTerminalSaysSoAndWorksOnceEnlarged) {
  PtySession s(dir, {"revers.mec"}, 60, 20);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.wait_for("Please enlarge the terminal to 80 x 24 (it is 60 x 20).")) << s.out;
  EXPECT_EQ(s.out.find(kMechanismPrompt), std::string::npos);
  const size_t before = s.out.size();
  s.resize(80, 25);
  EXPECT_TRUE(s.wait_for(kMechanismPrompt, before)) << s.out.substr(before);
  // And it reads keys: ex leads to the parameter screen.
  const size_t screen = s.out.size();
  s.type("ex\r");
  EXPECT_TRUE(s.wait_for("/* Cyclic Voltammetry */", screen)) << s.out.substr(screen);
}

// Leaves the mechanism and parameter screens of the example with RUN; before is where
// the output of the run begins.
void run_example(PtySession& s, size_t& before) {
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.wait_for(kMechanismPrompt)) << s.out;
  s.type("ex\r");
  ASSERT_TRUE(s.wait_for("/* Cyclic Voltammetry */"));
  before = s.out.size();
  s.type("RUN\r");
}

// Whether the bytes hold a braille cell other than the blank one (U+2801..U+28FF).
bool has_braille(const std::string& out) {
  for (size_t i = 0; i + 2 < out.size(); ++i) {
    const unsigned char a = out[i], b = out[i + 1], c = out[i + 2];
    if (a == 0xE2 && b >= 0xA0 && b <= 0xA3 && c >= 0x80 && c <= 0xBF && !(b == 0xA0 && c == 0x80)) return true;
  }
  return false;
}

TEST_F(TerminalPty, PlotIsDrawnInBrailleWithoutSixel) {
  PtySession s(dir, {"revers.mec"}, 100, 40);
  size_t before = 0;
  ASSERT_NO_FATAL_FAILURE(run_example(s, before));
  // The finished plot waits for a key: by then it is on the terminal.
  const long deadline = now_ms() + 10000;
  while (!has_braille(s.out.substr(before)) && now_ms() < deadline) s.drain(100);
  EXPECT_TRUE(has_braille(s.out.substr(before)));
  EXPECT_EQ(s.out.find("\033P9;1q", before), std::string::npos);
}

TEST_F(TerminalPty, PlotIsASixelImageWhereTheTerminalCanShowOne) {
  // Device attributes with extension 4 (sixel), cells of 10 x 20 pixels.
  PtySession s(dir, {"revers.mec"}, 100, 40, "\033[?62;4;22c", 10, 20);
  size_t before = 0;
  ASSERT_NO_FATAL_FAILURE(run_example(s, before));
  // The image: DCS 9;1 q, its raster attributes, and the string terminator.
  ASSERT_TRUE(s.wait_for("\033P9;1q\"1;1;", before)) << s.out.size();
  const size_t image = s.out.find("\033P9;1q\"1;1;", before);
  EXPECT_TRUE(s.wait_for("\033\\", image));
}

TEST_F(TerminalPty, ExtendedKeysAreDecodedForTheRangeEditor) {
  simulate_headless();
  PtySession s(dir, {"revers.sim"}, 80, 25);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.wait_for("(Y/O/N)?")) << s.out;
  s.type("Y");  // load revers.mec
  ASSERT_TRUE(s.wait_for(kMechanismPrompt)) << s.out;
  s.type("r 1\r");
  ASSERT_TRUE(s.wait_for("press a key to continue"));
  // Past the help: Ctrl+Right twice (xterm's CSI 1;5C) moves the cursor to point 20,
  // Left (CSI D) to 19; L sets the low limit there; Esc leaves the editor.
  s.type(" ");
  usleep(100 * 1000);
  s.type("\033[1;5C\033[1;5C\033[DL");
  usleep(100 * 1000);
  const size_t before = s.out.size();
  s.type("\033");
  ASSERT_TRUE(s.wait_for(kMechanismPrompt, before)) << s.out.substr(before);
  // Leave the set-up and the fit loop; save the fit file only.
  s.type("ex\r");
  usleep(300 * 1000);
  s.type("\033");
  ASSERT_TRUE(s.wait_for("(Y/N/P)?"));
  s.type("N");
  ASSERT_TRUE(s.wait_for("fit file (Y/N)?"));
  s.type("Y");
  const int status = s.wait_exit();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  auto m = std::make_unique<Model>();
  get_fit(*m, (dir / "revers.fit").string());
  ASSERT_EQ(m->ranges.nranges, 1);
  EXPECT_EQ(m->ranges.lo[0], 19);
  EXPECT_EQ(m->ranges.hi[0], 1000);
}

}  // namespace
}  // namespace zan
