// The terminal presenter. The console and the graphics screen only mark what changed;
// drawing happens before every wait for a key and otherwise at a throttled rate, so
// that printing a screen or plotting a running simulation costs little.
//
// Text mode: the 80 x 25 cells at the top left of the window, drawn with ncursesw,
// code page 437 as Unicode in a UTF-8 locale and as ASCII look-alikes otherwise. A
// window of 24 rows (the usual default of terminals) shows 24 of the 25 rows: rows 1
// to 24, scrolled by one to rows 2 to 25 while the cursor or any text is on row 25.
// Graphics mode: the 640 x 480 screen as a sixel image where the terminal said at
// start-up that it can show one (and how large its cells are), otherwise as braille
// cells scaled to the window, with the text written on the graphics screen shown as
// characters over them.

#include "platform/terminal_presenter.h"

#define NCURSES_NOMACROS
#include <curses.h>

#include <errno.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/graphics_render.h"
#include "platform/platform.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_query.h"
#include "platform/terminal_restore.h"
#include "platform/text_overlay.h"

namespace zan {

namespace {

constexpr int kTextIntervalMs = 40;
// The smallest window the text screens are shown in.
constexpr int kMinCols = Console::kCols;
constexpr int kMinRows = Console::kRows - 1;
constexpr int kBrailleIntervalMs = 100;
constexpr int kSixelIntervalMs = 250;
// A redraw may take at most this share (per cent) of the time between redraws, so
// that a slow terminal stretches the interval instead of slowing the simulation.
constexpr int kMaxDrawShare = 5;

// VGA colour numbers in the order of the curses (ANSI) colours.
constexpr short kVgaToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

class TerminalPresenter final : public Presenter {
 public:
  TerminalPresenter(Platform& platform, SCREEN* screen, bool utf8, const TerminalReport& report);
  ~TerminalPresenter() override;

  void on_cell(int, int row, uint8_t, uint8_t) override {
    mark_row(row);
    text_changed();
  }
  void on_cursor(int, int) override {
    cursor_moved_ = true;
    text_changed();
  }
  void on_clear_screen() override {
    mark_all_rows();
    text_changed();
  }
  void on_clear_eol(int, int row) override {
    mark_row(row);
    text_changed();
  }
  void on_scroll() override {
    mark_all_rows();
    text_changed();
  }
  void on_bell() override {
    if (!finished_) beep();
  }

  void on_graphics_mode(bool active) override;
  void on_graphics_changed() override;

  bool interactive() const override { return true; }
  bool key_waiting() override;
  void before_key_wait() override;
  int next_key() override;
  void finish() override;

 private:
  void setup_colors();
  void setup_glyphs();
  void setup_key_names();

  void mark_row(int row) {
    if (row >= 1 && row <= Console::kRows) dirty_rows_[row - 1] = true;
    text_dirty_ = true;
  }
  void mark_all_rows() {
    for (bool& d : dirty_rows_) d = true;
    text_dirty_ = true;
  }
  void text_changed();
  void draw_text();
  void draw_size_notice();
  bool too_small() const;
  int view_top() const;
  void keep_key(int key);

  bool graphics_due(long now) const;
  void draw_graphics();
  void draw_braille();
  void draw_sixel();
  void show_text_again();

  /// Reads what the terminal sent (waiting for the first input when block is set) and
  /// queues the keys; false at end of input.
  bool read_input(bool block);
  void on_resize();

  Platform& platform_;
  SCREEN* screen_;
  bool utf8_;
  bool finished_ = false;

  // Text.
  bool dirty_rows_[Console::kRows] = {};
  bool text_dirty_ = true;
  bool cursor_moved_ = true;
  int shown_top_ = 0;  // console row (from 0) drawn on the window's first row
  long last_text_draw_ = 0;
  wchar_t glyphs_[256] = {};
  attr_t attrs_[256] = {};
  short pairs_[256] = {};

  // Graphics.
  bool graphics_shown_ = false;  // the program is in graphics mode
  bool graphics_drawn_ = false;  // and something of it is on the terminal
  bool graphics_dirty_ = false;
  long graphics_since_ = 0;  // last draw, or entering graphics mode
  long graphics_interval_ = kBrailleIntervalMs;
  bool sixel_ = false;
  int cell_width_ = 0;  // pixels, for sizing a sixel image
  int cell_height_ = 0;

  // Keys.
  TerminalKeyNames key_names_;
  std::deque<int> keys_;
  std::vector<TermInput> typed_early_;
  bool quit_asked_ = false;  // q or Esc under the size notice
};

TerminalPresenter::TerminalPresenter(Platform& platform, SCREEN* screen, bool utf8, const TerminalReport& report)
    : platform_(platform), screen_(screen), utf8_(utf8) {
  setup_colors();
  setup_glyphs();
  setup_key_names();
  for (char c : report.typed) typed_early_.push_back(TermInput::ch(static_cast<unsigned char>(c)));

  struct winsize ws = {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    if (ws.ws_xpixel > 0 && ws.ws_ypixel > 0) {
      cell_width_ = ws.ws_xpixel / ws.ws_col;
      cell_height_ = ws.ws_ypixel / ws.ws_row;
    } else if (report.area_width > 0) {
      cell_width_ = report.area_width / ws.ws_col;
      cell_height_ = report.area_height / ws.ws_row;
    }
  }
  // Without the cell size an image could not be fitted to the window; braille can.
  sixel_ = report.sixel && cell_width_ > 0 && cell_height_ > 0;
  graphics_interval_ = sixel_ ? kSixelIntervalMs : kBrailleIntervalMs;
}

TerminalPresenter::~TerminalPresenter() {
  if (!finished_) {
    disarm_terminal_restore();
    endwin();
  }
  delscreen(screen_);
}

void TerminalPresenter::setup_colors() {
  // Attribute byte: foreground bits 0-3, background bits 4-6, blink bit 7. With 16
  // colours a pair per foreground and background; with 8, bright foregrounds are the
  // dark ones in bold; without colour, bold and reverse video. Terminals such as xterm
  // and the Linux console have exactly 64 pairs, pair 0 among them, which cannot be
  // set like the others: it becomes the brightest foreground on black, and every other
  // combination is numbered after it.
  bool colors = has_colors() && start_color() == OK;
  bool sixteen = colors && COLORS >= 16 && COLOR_PAIRS >= 128;
  bool eight = colors && COLORS >= 8 && COLOR_PAIRS >= 64;
  const int n = sixteen ? 16 : 8;
  auto curses_color = [](int vga) { return static_cast<short>(kVgaToCurses[vga & 7] + (vga & 8)); };
  if (sixteen || eight) assume_default_colors(curses_color(n - 1), COLOR_BLACK);
  for (int a = 0; a < 256; ++a) {
    int fg = a & 15, bg = (a >> 4) & 7;
    attr_t attrs = (a & 0x80) ? A_BLINK : A_NORMAL;
    short pair = 0;
    if (sixteen || eight) {
      int shown = fg % n;
      if (fg >= n) attrs |= A_BOLD;
      pair = static_cast<short>(bg * n + (shown + 1) % n);
      if (pair != 0) init_pair(pair, curses_color(shown), kVgaToCurses[bg]);
    } else {
      if (fg & 8) attrs |= A_BOLD;
      if (bg != 0) attrs |= A_REVERSE;
    }
    attrs_[a] = attrs;
    pairs_[a] = pair;
  }
}

void TerminalPresenter::setup_glyphs() {
  for (int b = 0; b < 256; ++b) {
    auto ch = static_cast<uint8_t>(b);
    wchar_t wc = static_cast<wchar_t>(cp437_to_ascii(ch));
    if (utf8_) {
      auto u = static_cast<wchar_t>(cp437_to_unicode(ch));
      if (wcwidth(u) == 1) wc = u;  // a glyph the terminal shows in one cell
    }
    glyphs_[b] = wc;
  }
}

void TerminalPresenter::setup_key_names() {
  key_names_.unicode = utf8_;
  int next_code = KEY_MAX + 0x400;  // our own codes, clear of the curses ones
  auto add = [&](const char* seq, std::vector<int>& list) {
    if (seq == nullptr || seq == reinterpret_cast<char*>(-1) || *seq == '\0') return;
    int code = key_defined(seq);
    if (code == 0 && define_key(seq, next_code) == OK) code = next_code++;
    if (code > 0) list.push_back(code);
  };
  // The terminal's own names first, then what xterm, rxvt and the VT220 family send.
  add(tigetstr("kLFT5"), key_names_.ctrl_left);
  add(tigetstr("kRIT5"), key_names_.ctrl_right);
  add("\033[1;5D", key_names_.ctrl_left);
  add("\033[1;5C", key_names_.ctrl_right);
  add("\033Od", key_names_.ctrl_left);
  add("\033Oc", key_names_.ctrl_right);
}

// ---------------------------------------------------------------------------------
// Text.

bool TerminalPresenter::too_small() const { return getmaxy(stdscr) < kMinRows || getmaxx(stdscr) < kMinCols; }

// The first console row to show: 0, or 1 in a window one row short while row 25 is
// in use, so that the cursor and the newest line are always in sight.
int TerminalPresenter::view_top() const {
  if (getmaxy(stdscr) >= Console::kRows) return 0;
  const Console& console = platform_.console;
  if (console.where_y() == Console::kRows) return 1;
  for (int c = 1; c <= Console::kCols; ++c) {
    uint8_t ch = console.cell(c, Console::kRows).ch;
    if (ch != ' ' && ch != 0 && ch != 0xFF) return 1;
  }
  return 0;
}

void TerminalPresenter::text_changed() {
  if (finished_ || graphics_drawn_) return;
  long now = now_ms();
  if (now - last_text_draw_ >= kTextIntervalMs) draw_text();
}

void TerminalPresenter::draw_size_notice() {
  werase(stdscr);
  char line[128];
  std::snprintf(line, sizeof line, "Please enlarge the terminal to %d x %d (it is %d x %d).", kMinCols, kMinRows,
                getmaxx(stdscr), getmaxy(stdscr));
  // Each sentence on a row of its own, wrapped by curses where the window is narrower.
  mvwaddstr(stdscr, 0, 0, line);
  waddstr(stdscr, "\nPress q or Esc to quit.");
  curs_set(0);
  wrefresh(stdscr);
}

void TerminalPresenter::draw_text() {
  last_text_draw_ = now_ms();
  if (too_small()) {
    draw_size_notice();
    mark_all_rows();  // everything is drawn anew once the window is large enough
    text_dirty_ = false;
    return;
  }
  const Console& console = platform_.console;
  const int top = view_top();
  if (top != shown_top_) {
    shown_top_ = top;
    for (bool& d : dirty_rows_) d = true;
  }
  for (int r = top; r < Console::kRows; ++r) {
    if (!dirty_rows_[r]) continue;
    dirty_rows_[r] = false;
    for (int c = 0; c < Console::kCols; ++c) {
      const Cell& cell = console.cell(c + 1, r + 1);
      wchar_t text[2] = {glyphs_[cell.ch], L'\0'};
      cchar_t cc;
      setcchar(&cc, text, attrs_[cell.attr], pairs_[cell.attr], nullptr);
      mvwadd_wch(stdscr, r - top, c, &cc);  // ERR in the bottom-right cell only: it is drawn
    }
  }
  wmove(stdscr, console.where_y() - 1 - top, console.where_x() - 1);
  curs_set(1);
  wrefresh(stdscr);
  text_dirty_ = false;
  cursor_moved_ = false;
}

// ---------------------------------------------------------------------------------
// Graphics.

void TerminalPresenter::on_graphics_mode(bool active) {
  if (finished_) return;
  if (active) {
    // Drawn once the screen has had time to fill (or before a key wait), so that a
    // quick enter-and-leave, as at start-up, never flashes.
    graphics_shown_ = true;
    graphics_dirty_ = true;
    graphics_since_ = now_ms();
    return;
  }
  graphics_shown_ = false;
  graphics_dirty_ = false;
  if (graphics_drawn_) show_text_again();
}

void TerminalPresenter::show_text_again() {
  graphics_drawn_ = false;
  // Every cell again, and the whole terminal repainted: a sixel image is nothing
  // curses knows about.
  werase(stdscr);
  clearok(curscr, TRUE);
  mark_all_rows();
  draw_text();
}

bool TerminalPresenter::graphics_due(long now) const { return now - graphics_since_ >= graphics_interval_; }

void TerminalPresenter::on_graphics_changed() {
  // Called for every line and pixel: a flag and a clock reading, nothing more, unless
  // the interval has passed.
  graphics_dirty_ = true;
  if (!graphics_shown_ || finished_) return;
  if (graphics_due(now_ms())) draw_graphics();
}

void TerminalPresenter::draw_graphics() {
  long start = now_ms();
  if (sixel_) {
    draw_sixel();
  } else {
    draw_braille();
  }
  graphics_drawn_ = true;
  graphics_dirty_ = false;
  long end = now_ms();
  long base = sixel_ ? kSixelIntervalMs : kBrailleIntervalMs;
  long stretched = (end - start) * 100 / kMaxDrawShare;
  graphics_interval_ = stretched > base ? stretched : base;
  graphics_since_ = end;
}

void TerminalPresenter::draw_braille() {
  int rows = getmaxy(stdscr), cols = getmaxx(stdscr);
  if (rows < 1 || cols < 1) return;
  BraillePlace place;
  fit_braille(cols, rows, &place.cols, &place.rows);
  place.left = (cols - place.cols) / 2;
  place.top = (rows - place.rows) / 2;
  place.window_cols = cols;
  place.window_rows = rows;
  TextOverlay picture = render_text_overlay(platform_.graphics, place);
  werase(stdscr);
  // Colour on black, as on the graphics screen.
  auto put = [&](int row, int col, wchar_t wc, uint8_t color) {
    wchar_t text[2] = {wc, L'\0'};
    cchar_t cc;
    setcchar(&cc, text, attrs_[color], pairs_[color], nullptr);
    mvwadd_wch(stdscr, row, col, &cc);  // ERR in the bottom-right cell only: it is drawn
  };
  for (int r = 0; r < place.rows; ++r) {
    for (int c = 0; c < place.cols; ++c) {
      const BrailleCell& cell = picture.cells[static_cast<size_t>(r) * place.cols + c];
      if (cell.dots == 0) continue;
      put(place.top + r, place.left + c,
          utf8_ ? static_cast<wchar_t>(0x2800 + cell.dots) : static_cast<wchar_t>(braille_ascii(cell.dots)),
          cell.color);
    }
  }
  // The screen's text as characters, over the picture.
  for (const OverlayRun& run : picture.runs) {
    for (size_t i = 0; i < run.text.size(); ++i) {
      int k = static_cast<int>(i);
      put(run.vertical ? run.row - k : run.row, run.vertical ? run.col : run.col + k,
          glyphs_[static_cast<uint8_t>(run.text[i])], run.color);
    }
  }
  curs_set(0);
  wrefresh(stdscr);
}

void TerminalPresenter::draw_sixel() {
  int rows = getmaxy(stdscr), cols = getmaxx(stdscr);
  if (!graphics_drawn_) {
    // The text goes; the image is drawn over a clear window.
    werase(stdscr);
    curs_set(0);
    wrefresh(stdscr);
  }
  // One text row is kept free below the image: an image reaching the last row would
  // scroll the window.
  int width, height;
  fit_sixel(cols * cell_width_, (rows - 1) * cell_height_, &width, &height);
  write_all("\033[H" + render_sixel(platform_.graphics, width, height));
}

// ---------------------------------------------------------------------------------
// Keys.

void TerminalPresenter::on_resize() {
  // curses has taken the new size already.
  if (graphics_drawn_) {
    werase(stdscr);
    clearok(curscr, TRUE);
    wrefresh(stdscr);
    draw_graphics();
    return;
  }
  werase(stdscr);
  clearok(curscr, TRUE);
  mark_all_rows();
  draw_text();
}

bool TerminalPresenter::read_input(bool block) {
  std::vector<TermInput> input;
  input.swap(typed_early_);
  int failures = 0;
  wtimeout(stdscr, block && input.empty() ? -1 : 0);
  for (;;) {
    wint_t wc = 0;
    int r = wget_wch(stdscr, &wc);
    if (r == ERR) {
      if (!block || !input.empty()) break;
      // A wait that returns nothing: a signal, or a terminal that is gone.
      struct pollfd p = {STDIN_FILENO, POLLIN, 0};
      if (poll(&p, 1, 0) < 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL)) || ++failures > 100) {
        return false;
      }
      continue;
    }
    if (r == KEY_CODE_YES && wc == KEY_RESIZE) {
      on_resize();
      continue;
    }
    input.push_back(r == KEY_CODE_YES ? TermInput::key(static_cast<int>(wc))
                                      : TermInput::ch(static_cast<int>(wc)));
    // The rest of what came together (an Esc and its digit) without waiting.
    wtimeout(stdscr, 0);
  }
  for (int key : decode_keys(input, key_names_)) keep_key(key);
  return true;
}

// Under the size notice the screen a key would answer cannot be seen: q and Esc end
// the program, every other key is dropped rather than typed blind into a prompt.
// A plot is drawn in any window, so its keys always count.
void TerminalPresenter::keep_key(int key) {
  if (graphics_shown_ || !too_small()) {
    keys_.push_back(key);
  } else if (key == 'q' || key == 'Q' || key == kEsc) {
    quit_asked_ = true;
  }
}

bool TerminalPresenter::key_waiting() {
  if (finished_) return false;
  if (keys_.empty()) read_input(false);
  if (quit_asked_) return true;
  // A natural point to show what was printed since the last draw.
  if (graphics_shown_) {
    if (graphics_dirty_ && graphics_due(now_ms())) draw_graphics();
  } else if (text_dirty_ || cursor_moved_) {
    draw_text();
  }
  return !keys_.empty();
}

void TerminalPresenter::before_key_wait() {
  if (finished_) return;
  if (graphics_shown_) {
    if (graphics_dirty_ || !graphics_drawn_) draw_graphics();
  } else if (text_dirty_ || cursor_moved_) {
    draw_text();
  }
}

int TerminalPresenter::next_key() {
  if (finished_) return kEndOfInput;
  while (keys_.empty()) {
    if (quit_asked_) return kQuit;
    if (!read_input(true)) return kEndOfInput;
  }
  int key = keys_.front();
  keys_.pop_front();
  return key;
}

void TerminalPresenter::finish() {
  if (finished_) return;
  finished_ = true;
  disarm_terminal_restore();
  endwin();
  // The normal screen is back; the console's last rows go there as plain text, so
  // that the closing notice or the fatal error stays on the terminal.
  const Console& console = platform_.console;
  auto blank = [](uint8_t ch) { return ch == ' ' || ch == 0 || ch == 0xFF; };
  int first = 0, last = 0;
  std::vector<int> ends(Console::kRows + 1, 0);
  for (int r = 1; r <= Console::kRows; ++r) {
    int end = Console::kCols;
    while (end > 0 && blank(console.cell(end, r).ch)) --end;
    ends[r] = end;
    if (end > 0) {
      if (first == 0) first = r;
      last = r;
    }
  }
  std::string out;
  for (int r = first; first > 0 && r <= last; ++r) {
    for (int c = 1; c <= ends[r]; ++c) {
      uint8_t ch = console.cell(c, r).ch;
      if (utf8_) {
        out += cp437_to_utf8(ch);
      } else {
        out += cp437_to_ascii(ch);
      }
    }
    out += '\n';
  }
  std::fflush(stdout);
  write_all(out);
}

}  // namespace

std::unique_ptr<Presenter> make_terminal_presenter(Platform& platform) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return nullptr;
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) return nullptr;

  // Only the character type comes from the environment: numbers are printed and
  // read the C way whatever the user's locale. A locale that is not UTF-8 goes back
  // to C, so that no single-byte table changes what toupper does to code page 437.
  std::setlocale(LC_CTYPE, "");
  bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (!utf8) std::setlocale(LC_CTYPE, "C");

  save_terminal_modes();

  std::fflush(stdout);
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    std::setlocale(LC_CTYPE, "C");
    return nullptr;
  }
  set_term(screen);
  cbreak();  // Ctrl+C stays a signal, which restores the terminal and ends the run
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(25);  // a lone Esc is taken as Esc after 25 ms, not a whole second

  TerminalReport report = query_terminal();

  arm_terminal_restore();

  return std::make_unique<TerminalPresenter>(platform, screen, utf8, report);
}

}  // namespace zan
