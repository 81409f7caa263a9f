#include "platform/headless_presenter.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "platform/platform.h"
#include "platform/presenters.h"
#include "tests/fatal_expect.h"

namespace zan {
namespace {

constexpr int X = kExtendedKey;

// Decodes a whole script; also counts the bytes the decoder asked for.
std::vector<int> decode(const std::string& script, int* reads = nullptr) {
  size_t pos = 0;
  int n = 0;
  KeyDecoder d([&]() {
    ++n;
    return pos < script.size() ? static_cast<unsigned char>(script[pos++]) : -1;
  });
  std::vector<int> keys;
  for (int k = d.next_key(); k != kEndOfInput; k = d.next_key()) keys.push_back(k);
  EXPECT_EQ(d.next_key(), kEndOfInput);  // and stays ended
  if (reads) *reads = n;
  return keys;
}

TEST(KeyDecoder, BytesEnterAndEscapeSequences) {
  struct Case {
    const char* script;
    std::vector<int> keys;
  } cases[] = {
      {"ab", {'a', 'b'}},
      {"x\ny", {'x', 13, 'y'}},
      {"x\r\ny", {'x', 13, 'y'}},  // CR LF is one Enter
      {"x\ry", {'x', 13, 'y'}},    // a lone CR is Enter
      {"\r\r\n\n", {13, 13, 13}},  // CR, CR LF, LF
      {"\x1b[D\x1b[C", {X + 75, X + 77}},
      {"\x1b[1;5D\x1b[1;5C", {X + 115, X + 116}},
      {"\x1b[2~\x1b[3~", {X + 82, X + 83}},
      {"\x1b"
       "1\x1b"
       "9\x1b"
       "0",
       {X + 120, X + 128, X + 129}},
      {"\x1b", {27}},        // Esc at the end of input
      {"\x1bq", {27, 'q'}},  // any other ESC is Esc; the byte is a key again
      {"\x1b\x1b[D", {27, X + 75}},
      {"\x1b[", {27, '['}},
      {"\x1b[1;5", {27, '[', '1', ';', '5'}},
      {"\x1b[1;5\x1b[D", {27, '[', '1', ';', '5', X + 75}},
      // Complete control sequences of other keys or of the terminal are swallowed
      // whole: CSI up to its final byte, SS3 and its byte, OSC up to BEL or ESC \,
      // DCS up to ESC \. Nothing of them reaches a typed line.
      {"\x1b[Ax", {'x'}},
      {"\x1b[1;5Zk", {'k'}},
      {"\x1b[1;2D", {}},
      {"\x1b[2x", {}},
      {"\x1b[?1049h\x1b[D", {X + 75}},
      {"\x1bOPe", {'e'}},
      {"\x1b]0;t\x07x", {'x'}},
      {"\x1b]2;title\x1b\\x", {'x'}},
      {"\x1bPq#0;2;0;0;0\x1b\\e", {'e'}},
      // An ESC then P that no ESC \ ends: Esc, then the keys (a "P" answer after Esc).
      {"\x1bPx\r", {27, 'P', 'x', 13}},
      {"\x1b]0;t", {27, ']', '0', ';', 't'}},
      {"\x1bO", {27, 'O'}},
      {"\x1b\r\n", {27, 13}},
      {"\x1b[\r\nz", {27, '[', 13, 'z'}},
      {"\xe0\xff", {0xE0, 0xFF}},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.script), c.keys) << c.script;
}

TEST(KeyDecoder, ReadsNoFurtherThanTheKeyNeeds) {
  // A script piped in by another program may send its next byte only after it saw
  // the answer to this key: the decoder must not wait for it.
  struct Case {
    const char* script;
    int reads;
  } cases[] = {
      {"a", 1},
      {"\r", 1},
      {"\n", 1},
      {"\x1b[D", 3},
      {"\x1b[3~", 4},
      {"\x1b[1;5C", 6},
      {"\x1b"
       "7",
       2},
      {"\x1bz", 2},
  };
  for (const Case& c : cases) {
    std::string script = std::string(c.script) + "REST";
    size_t pos = 0;
    int reads = 0;
    KeyDecoder d([&]() {
      ++reads;
      return pos < script.size() ? static_cast<unsigned char>(script[pos++]) : -1;
    });
    d.next_key();
    EXPECT_EQ(reads, c.reads) << c.script;
  }
  int reads = 0;
  decode("\x1b", &reads);
  EXPECT_EQ(reads, 2);  // the end of input is asked once, then remembered
}

// A headless presenter over an in-memory script and transcript.
class HeadlessTest : public ::testing::Test {
 protected:
  void start(const std::string& script) {
    script_ = script;
    in_ = script_.empty() ? std::fopen("/dev/null", "r") : fmemopen(script_.data(), script_.size(), "r");
    out_ = open_memstream(&buf_, &size_);
    presenter_ = std::make_unique<HeadlessPresenter>(in_, out_);
    platform.attach(presenter_.get());
  }
  void TearDown() override {
    if (in_) std::fclose(in_);
    if (out_) std::fclose(out_);
    std::free(buf_);
  }
  std::string transcript() {
    std::fflush(out_);
    return std::string(buf_, size_);
  }

  Platform platform;
  Console& con = platform.console;
  std::string script_;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
  char* buf_ = nullptr;
  size_t size_ = 0;
  std::unique_ptr<HeadlessPresenter> presenter_;
};

TEST_F(HeadlessTest, TranscriptIsThePlainText) {
  start("");
  con.text_color(3);
  con.print("ZAN %d.%d", 2, 4);
  con.put_text("\r\n\n  --  K\r\n");
  con.text_color(143);
  con.put_text("Warning:\a E\xe0 \xc4\xc4>\r\n");  // CP437 alpha and box line
  con.text_background(7);
  con.put_text("tail");
  presenter_->finish();
  EXPECT_EQ(transcript(), "ZAN 2.4\n\n  --  K\nWarning: Eα ──>\ntail\n");
}

TEST_F(HeadlessTest, CursorMovesClearsAndScrolls) {
  start("");
  con.goto_xy(32, 1);
  con.put_text("/* Mechanism */");
  con.goto_xy(60, 1);  // a field further right on the same row keeps its place
  con.put_text("[a.mec]");
  con.goto_xy(1, 5);  // another row: one line break
  con.put_text("CP");
  con.goto_xy(40, 5);
  con.put_text("IP");
  con.clear_screen();
  con.put_text("after");
  con.clear_screen();  // on an empty line: no blank line
  con.clear_screen();
  con.put_text(std::string(85, 'w'));  // wraps
  con.goto_xy(1, 25);
  con.put_text("bottom\r\nscrolled");
  con.goto_xy(75, 25);
  con.put_text("0123456789");  // wraps on the bottom row: one break
  presenter_->finish();
  EXPECT_EQ(transcript(), std::string(31, ' ') + "/* Mechanism */" + std::string(13, ' ') + "[a.mec]\nCP" +
                              std::string(37, ' ') + "IP\nafter\n" + std::string(80, 'w') +
                              "\nwwwww\nbottom\nscrolled" + std::string(66, ' ') + "012345\n6789\n");
  EXPECT_EQ(transcript().find('\x1b'), std::string::npos);
}

TEST_F(HeadlessTest, KeysAndLinesFromTheScript) {
  start(
      "abc\r\n\x1b[D"
      "x"
      "\x1b"
      "3"
      "\x1b"
      "y");
  EXPECT_FALSE(con.key_waiting());  // never, though the script holds keys
  con.put_text("Enter filename -> ");
  EXPECT_EQ(con.read_line(), "abc");
  EXPECT_EQ(con.read_key(), 0);
  EXPECT_EQ(con.read_key(), 75);
  EXPECT_EQ(con.read_key(), 'x');
  EXPECT_EQ(con.read_key(), 0);
  EXPECT_EQ(con.read_key(), 122);  // Alt+3
  EXPECT_EQ(con.read_key(), 27);
  EXPECT_EQ(con.read_key(), 'y');
  EXPECT_FATAL(con.read_key(), "Input ended [stdin].") << "read past the end of the script";
  EXPECT_EQ(transcript(), "Enter filename -> abc\n");
}

// A long run starts with the graphics screen: a script must see the line announcing
// its time while it runs, not when the program next waits for a key.
TEST_F(HeadlessTest, TranscriptIsFlushedWhenGraphicsBegin) {
  start("");
  platform.graphics.init();
  con.put_text("This run takes about 176 s.\r\n");
  EXPECT_EQ(size_, 0u);  // the memory stream's size changes only with a flush
  platform.graphics.enter();
  EXPECT_EQ(std::string(buf_, size_), "This run takes about 176 s.\n");
}

TEST_F(HeadlessTest, TranscriptIsFlushedBeforeEveryKeyRead) {
  start("k");
  con.put_text("Do you want another simulation (Y/N)? ");
  // No flush here: the size of the memory stream is updated only by a flush.
  EXPECT_EQ(con.read_key(), 'k');
  EXPECT_EQ(std::string(buf_, size_), "Do you want another simulation (Y/N)? ");
}

TEST(MakePresenter, NoDisplayIsHeadless) {
  Platform platform;
  auto p = make_presenter(DisplayKind::None, platform);
  EXPECT_NE(dynamic_cast<HeadlessPresenter*>(p.get()), nullptr);
  EXPECT_FALSE(p->key_waiting());
  if (isatty(0) && isatty(1)) GTEST_SKIP() << "standard streams are a terminal";
  auto automatic = make_presenter(DisplayKind::Auto, platform);
  EXPECT_NE(dynamic_cast<HeadlessPresenter*>(automatic.get()), nullptr);
}

// The built program, run headless in a folder of its own.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir =
        std::filesystem::temp_directory_path() / ("zan_headless_" + std::to_string(::getpid()) + "_" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Runs the program with the arguments and standard input from the file; returns
  // the exit status (-1 when it did not exit normally) and its standard output.
  int run(const std::string& args, const std::string& input, std::string& out) {
    const std::string cmd =
        "cd '" + dir.string() + "' && '" ZAN_BINARY "' " + args + " < " + input + " 2>/dev/null";
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -2;
    out.clear();
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string script(const std::string& bytes) {
    const std::string path = (dir / "keys.txt").string();
    std::ofstream(path, std::ios::binary) << bytes;
    return "'" + path + "'";
  }

  std::filesystem::path dir;
};

TEST_F(ProgramTest, EndOfInputAtTheStartUpPrompt) {
  std::string out;
  EXPECT_EQ(run("", "/dev/null", out), 1);
  const size_t banner = out.find("ZAN 2.4");
  const size_t prompt = out.find("Enter filename -> ");
  const size_t ended = out.find("Input ended [stdin].");
  EXPECT_EQ(banner, 0u) << out;
  ASSERT_NE(prompt, std::string::npos) << out;
  ASSERT_NE(ended, std::string::npos) << out;
  EXPECT_LT(prompt, ended);
  EXPECT_EQ(out.find('\x1b'), std::string::npos);  // no colour or cursor sequences
  EXPECT_EQ(out.find('\a'), std::string::npos);
  EXPECT_EQ(out.find('\r'), std::string::npos);
  // The same headless session when it is asked for.
  std::string none;
  EXPECT_EQ(run("--display=none", "/dev/null", none), 1);
  EXPECT_EQ(none, out);
}

TEST_F(ProgramTest, EmptyNameGoesToTheKeyboardEntry) {
  std::string out;
  EXPECT_EQ(run("", script("\n"), out), 1);
  EXPECT_EQ(out.find("ZAN 2.4"), 0u) << out;
  EXPECT_NE(out.find("Enter filename -> \n"), std::string::npos) << out;
}

TEST_F(ProgramTest, CommandLineOptions) {
  std::string out;
  EXPECT_EQ(run("--version", "/dev/null", out), 0);
  EXPECT_EQ(out, "ZAN 2.4\n");
  EXPECT_EQ(run("--no-such-option", "/dev/null", out), 2);
  EXPECT_EQ(out, "");
  EXPECT_EQ(run("--display=sideways", "/dev/null", out), 2);
  // The short forms are the options, never a start-up file named "-h".
  EXPECT_EQ(run("-V", "/dev/null", out), 0);
  EXPECT_EQ(out, "ZAN 2.4\n");
  EXPECT_EQ(run("-h", "/dev/null", out), 0);
  EXPECT_EQ(out.rfind("Usage: zan ", 0), 0u) << out;
  // An empty snapshot folder would silently mean none.
  EXPECT_EQ(run("--snapshot= revers.mec", "/dev/null", out), 2);
  EXPECT_EQ(run("--snapshot '' revers.mec", "/dev/null", out), 2);
}

}  // namespace
}  // namespace zan
