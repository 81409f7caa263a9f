// The program in a real terminal: tmux runs it in a detached window of a given size,
// the test types keys and reads the window back with capture-pane. Runs where tmux is
// installed (the set-up's "terminal" group installs it).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics_render.h"

namespace zan {
namespace {

std::string run(const std::string& command) {
  std::string out;
  std::FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

bool have_tmux() { return std::system("command -v tmux > /dev/null 2>&1") == 0; }

// A window's text as rows of code points, one per cell.
std::vector<std::u32string> cells_of(const std::string& utf8) {
  std::vector<std::u32string> rows(1);
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c == '\n') {
      rows.emplace_back();
      ++i;
      continue;
    }
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
    rows.back() += cp;
    i += 1 + extra;
  }
  return rows;
}

// Text of one line (UTF-8) as code points.
std::u32string wide(const std::string& s) { return cells_of(s)[0]; }

/// (row, column) of the first cell of text, or (-1, -1). Vertical: read upward.
std::pair<int, int> find(const std::vector<std::u32string>& s, const std::string& text, bool vertical = false) {
  std::u32string w = wide(text);
  for (int r = 0; r < static_cast<int>(s.size()); ++r) {
    for (int c = 0; c < static_cast<int>(s[r].size()); ++c) {
      bool match = true;
      for (int k = 0; k < static_cast<int>(w.size()) && match; ++k) {
        int rr = vertical ? r - k : r, cc = vertical ? c : c + k;
        match = rr >= 0 && cc < static_cast<int>(s[rr].size()) && s[rr][cc] == w[k];
      }
      if (match) return {r, c};
    }
  }
  return {-1, -1};
}

// (row, column) of a number standing alone: no digit, sign or point on either side,
// so that a label cut short or run into another is not taken for it.
std::pair<int, int> find_number(const std::vector<std::u32string>& s, const std::string& number) {
  auto part = [](char32_t c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; };
  std::u32string w = wide(number);
  for (int r = 0; r < static_cast<int>(s.size()); ++r) {
    for (size_t at = s[r].find(w); at != std::u32string::npos; at = s[r].find(w, at + 1)) {
      bool before = at > 0 && part(s[r][at - 1]);
      bool after = at + w.size() < s[r].size() && part(s[r][at + w.size()]);
      if (!before && !after) return {r, static_cast<int>(at)};
    }
  }
  return {-1, -1};
}

std::string shown(const std::vector<std::u32string>& s) {
  std::string out;
  for (const auto& row : s) {
    for (char32_t c : row) out += c < 0x80 ? static_cast<char>(c) : (c >= 0x2800 && c < 0x2900 ? '#' : '?');
    out += '\n';
  }
  return out;
}

class TerminalSession : public testing::Test {
 protected:
  void SetUp() override {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed (tools/setup.sh terminal)";
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    base = "zan_test_" + std::to_string(::getpid()) + "_" + name;
    dir = std::filesystem::temp_directory_path() / base;
    std::filesystem::create_directories(dir);
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(ZAN_SOURCE_DIR) / "examples")) {
      if (e.path().extension() == ".mec") std::filesystem::copy_file(e.path(), dir / e.path().filename());
    }
  }
  void TearDown() override {
    for (const std::string& s : sockets) run("tmux -L '" + s + "' kill-server 2>/dev/null");
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }

  std::string tmux(const std::string& args) const { return "tmux -u -f /dev/null -L '" + socket + "' " + args; }

  /// Starts the program with args in a cols x rows window, on a tmux server of its
  /// own (a server being killed may still answer a new client).
  void start(int cols, int rows, const std::string& args, const char* term = nullptr,
             const char* locale = "C.UTF-8") {
    socket = base + "_" + std::to_string(sockets.size());
    sockets.push_back(socket);
    // The exit status is left in the window after the program ends.
    std::string command = "cd '" + dir.string() + "' && '" ZAN_BINARY "' " + args + "; echo exit \\$?";
    std::string line =
        tmux("new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " -e LANG=" + locale +
             " -e LC_ALL=" + locale + (term ? std::string(" -e TERM=") + term : std::string()) + " \"" + command +
             "; sleep 60\"");
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
  }
  /// The bundled example simulated in a cols x rows window (of terminal type term):
  /// the window once the plot is finished.
  std::vector<std::u32string> plot_example(int cols, int rows, const char* term = nullptr,
                                           const char* locale = "C.UTF-8") {
    // A window below 80 x 24 shows a notice instead of the text screens, and keys
    // typed under it are dropped: the screens are passed at 80 x 24 and the window
    // takes its size once the plot is up.
    const bool small = cols < 80 || rows < 24;
    start(small ? 80 : cols, small ? 24 : rows, "revers.mec", term, locale);
    wait_for("COMMAND:");
    keys("ex");
    enter();
    wait_for("RUN");
    keys("RUN");
    enter();
    std::vector<std::u32string> s = wait_for("E  (mV)");
    if (!small) return s;
    resize(cols, rows);
    for (int tries = 0; tries < 100 && static_cast<int>(s.size()) != rows; ++tries) {
      usleep(100 * 1000);
      s = wait_for("E  (mV)");
    }
    return s;
  }
  void keys(const std::string& k) { run(tmux("send-keys -t 0 -l '" + k + "'")); }
  void enter() { run(tmux("send-keys -t 0 Enter")); }
  void resize(int cols, int rows) {
    run(tmux("resize-window -t 0 -x " + std::to_string(cols) + " -y " + std::to_string(rows)));
  }
  std::vector<std::u32string> screen() { return cells_of(run(tmux("capture-pane -p -t 0"))); }
  /// The window with its colours, as tmux writes them (SGR sequences).
  std::string screen_with_colours() { return run(tmux("capture-pane -p -e -t 0")); }

  /// The window once it shows text (read as rows, and as columns upward when
  /// vertical) and has settled, giving up after thirty seconds (a loaded machine may
  /// take several to draw the live plot).
  std::vector<std::u32string> wait_for(const std::string& text, bool vertical = false) {
    // The terminal may be in the middle of a redraw: the text counts once two
    // readings in a row agree.
    std::vector<std::u32string> s, before;
    for (int tries = 0; tries < 300; ++tries) {
      s = screen();
      if (find(s, text, vertical).first >= 0 && s == before) return s;
      before = s;
      usleep(100 * 1000);
    }
    return s;
  }

  std::string base;                  // names of this test's servers and folder
  std::string socket;                // the server of the present session
  std::vector<std::string> sockets;  // every server started
  std::filesystem::path dir;
};

bool is_braille(char32_t c) { return c >= 0x2800 && c < 0x2900; }
bool is_text(char32_t c) { return c > ' ' && c < 0x80 && c != '.' && c != ':' && c != '\''; }

// The frame of the bundled example, with its numbers legible: the x labels (every
// round tick, -1000 on the right edge too) on one row below the plot, in order from
// left to right, the title below them, and the y title across above the y labels.
// Inside the frame no text at all: between the first and the last dot of every row
// from the y title down to the x labels there are only dots and blanks.
void expect_legible_frame(const std::vector<std::u32string>& s, bool plain = false) {
  const char* labels[] = {"+0", "-200", "-400", "-600", "-800", "-1000"};
  const int row = find_number(s, "-1000").first;
  ASSERT_GE(row, 0) << shown(s);
  int col = -1;
  for (const char* label : labels) {
    std::vector<std::u32string> one = {s[row]};
    auto [r, c] = find_number(one, label);
    ASSERT_GE(r, 0) << label << "\n" << shown(s);
    EXPECT_GT(c, col) << label;
    col = c;
  }
  auto [tr, tc] = find(s, "E  (mV)");
  EXPECT_GT(tr, row) << shown(s);
  auto [yr, yc] = find(s, "I / uA");
  ASSERT_GE(yr, 0) << shown(s);
  // (A window of a few rows has no text row between the title and the first label.)
  const bool roomy = s.size() >= 24;
  for (const char* label : {"+2", "+0", "-2"}) {
    auto [lr, lc] = plain ? find(s, label) : find_number(s, label);
    ASSERT_GE(lr, 0) << label << "\n" << shown(s);
    if (roomy) {
      EXPECT_GT(lr, yr) << label;
    }
  }
  for (int r = yr + 1; r < row; ++r) {
    if (plain) break;  // the look-alikes of dots are text
    const std::u32string& line = s[r];
    size_t first = 0, last = 0;
    bool any = false;
    for (size_t c = 0; c < line.size(); ++c) {
      if (!is_braille(line[c])) continue;
      if (!any) first = c;
      last = c;
      any = true;
    }
    for (size_t c = first; any && c <= last; ++c)
      EXPECT_FALSE(is_text(line[c])) << "row " << r << "\n" << shown(s);
  }
  // The curve is still drawn in braille, or in its look-alikes without Unicode.
  int dots = 0;
  for (const auto& r : s) {
    for (char32_t c : r) dots += plain ? (c == ':' || c == '\'' || c == '.') : (c > 0x2800 && c < 0x2900);
  }
  EXPECT_GT(dots, 100);
}

TEST_F(TerminalSession, PlotNumbersAreTextAtEveryWindowSize) {
  const struct { int cols, rows; } sizes[] = {{80, 25}, {120, 40}, {200, 60}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.cols) + "x" + std::to_string(size.rows));
    expect_legible_frame(plot_example(size.cols, size.rows));
  }
}

// The README's first session, screen by screen, in the default window of terminals
// (80 x 24, where the 25th row scrolls into view when used) and in a larger one: each
// screen shows the lines the README quotes, and the plot its frame whole.
TEST_F(TerminalSession, TheFirstSessionOfTheReadmeWorksIn80x24And100x30) {
  const struct { int cols, rows; } sizes[] = {{80, 24}, {100, 30}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.cols) + "x" + std::to_string(size.rows));
    std::filesystem::remove(dir / "revers.sim");
    start(size.cols, size.rows, "revers.mec");
    std::vector<std::u32string> s = wait_for("COMMAND:");
    for (const char* line : {"/* Mechanism */", "[ 1]  1.00 1.00e-05 [ 2]  0.00 1.00e-05",
                             "[ 1]     1 + 1e <──>  2    E=-0.500 V      Ke= 1.00000e+04     α= 0.50000",
                             "Graph output is NOT scaled (use SF to change; for best-fit only).",
                             "COMMAND: [sa|ex|o|r|sf] {kf|kb|e|ke|a|n|d|c} {num} {value}", "──>"}) {
      EXPECT_GE(find(s, line).first, 0) << line << "\n" << shown(s);
    }
    keys("ex");
    enter();
    wait_for("Command:");
    keys("SR 0.1");
    enter();
    s = wait_for("0.100 (V/s)");
    for (const char* line : {"/* Cyclic Voltammetry */", "SR  Scan Rate             0.100 (V/s)",
                             "ST  Step Time            20.000 (ms)", "Command:"}) {
      EXPECT_GE(find(s, line).first, 0) << line << "\n" << shown(s);
    }
    keys("RUN");
    enter();
    s = wait_for("E  (mV)");
    expect_legible_frame(s);
    keys(" ");
    s = wait_for("(Y/N/P)?");
    EXPECT_GE(find(s, "Do you want to save simulation file (P for *.prn file) (Y/N/P)?").first, 0) << shown(s);
    keys("Y");
    s = wait_for("Do you want another simulation (Y/N)?");
    EXPECT_GE(find(s, "Do you want another simulation (Y/N)?").first, 0) << shown(s);
    keys("N");
    wait_for("exit 0");
    EXPECT_TRUE(std::filesystem::exists(dir / "revers.sim"));
  }
}

// Below 80 x 24 the notice says how to quit; keys typed under it are dropped (not
// typed blind into the first prompt), and q ends the program normally.
TEST_F(TerminalSession, ASmallerWindowSaysHowToQuitAndDropsWhatIsTypedUnderIt) {
  start(70, 20, "revers.mec");
  std::vector<std::u32string> s = wait_for("Press q or Esc");
  EXPECT_GE(find(s, "Please enlarge the terminal to 80 x 24 (it is 70 x 20).").first, 0) << shown(s);
  keys("ex");
  enter();
  usleep(300 * 1000);
  resize(80, 24);
  s = wait_for("COMMAND:");
  const int r = find(s, "COMMAND:").first;
  ASSERT_GE(r, 0) << shown(s);
  ASSERT_LT(r + 1, static_cast<int>(s.size()));
  EXPECT_EQ(s[r + 1], wide("──>")) << shown(s);  // nothing typed at the prompt
  EXPECT_EQ(find(s, "/* Cyclic Voltammetry */").first, -1) << shown(s);
  resize(60, 20);
  wait_for("Press q or Esc");
  keys("q");
  s = wait_for("exit 0");
  EXPECT_GE(find(s, "Ended: the terminal was too small to show ZAN.").first, 0) << shown(s);
  EXPECT_GE(find(s, "exit 0").first, 0) << shown(s);
}

TEST_F(TerminalSession, ASmallWindowOrATerminalWithoutColoursOrUnicodeKeepsTheNumbersWhole) {
  const struct {
    int cols, rows;
    const char* term;
    const char* locale;
  } cases[] = {{50, 16, "xterm", "C.UTF-8"}, {80, 25, "vt100", "C.UTF-8"}, {80, 25, "xterm", "C"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + c.locale + " " + std::to_string(c.cols) + "x" +
                 std::to_string(c.rows));
    std::vector<std::u32string> s = plot_example(c.cols, c.rows, c.term, c.locale);
    const bool plain = std::string(c.locale) == "C";
    expect_legible_frame(s, plain);
    // Every y label whole, with its sign. (In plain characters the tick beside a label
    // is a '.', which find_number would take for part of the number: there the labels
    // are found as text.)
    for (const char* label : {"+4", "+2", "-2", "-4"}) {
      EXPECT_GE(plain ? find(s, label).first : find_number(s, label).first, 0) << label << "\n" << shown(s);
    }
  }
}

// The SGR parameters in force where text starts in a capture with colours: those of
// the last "ESC [ ... m" before it, or "" when it is not found.
std::string colour_at(const std::string& raw, const std::string& text) {
  const size_t at = raw.find(text);
  if (at == std::string::npos) return "";
  const size_t esc = raw.rfind("\033[", at);
  if (esc == std::string::npos) return "";
  const size_t m = raw.find('m', esc);
  return m != std::string::npos && m < at ? raw.substr(esc + 2, m - esc - 2) : "";
}

TEST_F(TerminalSession, TheSquareWaveKeyIsWrittenInTheColoursOfItsCurrents) {
  start(120, 40, "swv.mec");
  wait_for("COMMAND:");
  keys("ex");
  enter();
  wait_for("RUN");
  keys("RUN");
  enter();
  wait_for("reverse");
  const std::string raw = screen_with_colours();
  // Light red, light blue, light green: bright colours, or bold ones on a terminal
  // of eight.
  const struct {
    const char* word;
    const char* bright;
    const char* bold;
  } key[] = {{"forward", "91", "1;31"}, {"reverse", "94", "1;34"}, {"net", "92", "1;32"}};
  for (const auto& k : key) {
    const std::string sgr = colour_at(raw, std::string(k.word) + "\033");
    EXPECT_TRUE(sgr == k.bright || sgr == k.bold) << k.word << ": " << sgr;
  }
}

TEST_F(TerminalSession, AResizedPlotIsDrawnAgainWithItsText) {
  expect_legible_frame(plot_example(80, 25));
  resize(200, 60);
  std::vector<std::u32string> s;
  for (int tries = 0; tries < 100; ++tries) {
    s = wait_for("E  (mV)");
    if (s.size() >= 60 && s[0].size() + s[30].size() > 0) break;
    usleep(100 * 1000);
  }
  expect_legible_frame(s);
  // Every label once: nothing of the smaller picture is left behind.
  int count = 0;
  for (const auto& row : s) {
    for (size_t at = row.find(wide("-400")); at != std::u32string::npos; at = row.find(wide("-400"), at + 1))
      ++count;
  }
  EXPECT_EQ(count, 1) << shown(s);
}

TEST_F(TerminalSession, TheFitShowsSlopeAndInterceptAsText) {
  // A curve to fit: the example simulated and saved, headless.
  std::string make = "cd '" + dir.string() +
                     "' && printf 'ex\\nRUN\\n Y N' | '" ZAN_BINARY "' --display=none revers.mec > /dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0);
  const struct { int cols, rows; } sizes[] = {{80, 25}, {120, 40}, {200, 60}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.cols) + "x" + std::to_string(size.rows));
    start(size.cols, size.rows, "revers.sim");
    wait_for("Do you want to load");
    keys("Y");
    wait_for("COMMAND:");
    keys("ex");
    enter();
    // The stored curve against its own mechanism: a slope of one, in the top row of
    // the picture, above the plot and its key (no frame cell taken by text: see
    // expect_legible_frame).
    std::vector<std::u32string> s = wait_for("slope=1 intcp=");
    int used_cols, used_rows;
    fit_braille(size.cols, size.rows, &used_cols, &used_rows);
    const int top = (size.rows - used_rows) / 2;
    EXPECT_EQ(find(s, "slope=1 intcp=").first, top) << shown(s);
    auto [kr, kc] = find(s, "measured");
    EXPECT_EQ(find(s, "simulated").first, kr) << shown(s);
    EXPECT_GT(kr, top) << shown(s);
    EXPECT_LT(kr, find_number(s, "+2").first) << shown(s);
    expect_legible_frame(s);
  }
}

}  // namespace
}  // namespace zan
