// The virtual text console: 80 x 25 cells, each a code-page-437 byte with an attribute.
// Output follows the old console rules: CR returns to column 1, LF moves one row down
// in the same column, BEL rings, text wraps at column 80 and the screen scrolls at the
// bottom. Positions are (column, row) counted from 1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/colors.h"

namespace zan {

class Graphics;
class Presenter;

/// Attribute byte: bits 0-3 foreground, bits 4-6 background, bit 7 blink.
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
};

class Console {
 public:
  static constexpr int kCols = 80;
  static constexpr int kRows = 25;

  Console();

  void set_presenter(Presenter* p) { presenter_ = p; }
  Presenter* presenter() const { return presenter_; }
  /// The graphics screen, so that a wait for a key can show it and snapshot it.
  void set_graphics(Graphics* g) { graphics_ = g; }
  /// Folder for PNG snapshots of the graphics screen; empty: none.
  void set_snapshot_dir(std::string dir) { snapshot_dir_ = std::move(dir); }

  // Output.
  void clear_screen();             // blanks in the current attribute, cursor (1,1)
  void clear_eol();                // from the cursor to column 80, cursor stays
  void goto_xy(int col, int row);  // clipped to the screen
  int where_x() const { return col_; }
  int where_y() const { return row_; }
  /// 0..15 foreground, + 128 blink.
  void text_color(int color);
  /// 0..7 background.
  void text_background(int color);
  uint8_t attribute() const { return attr_; }
  /// Writes bytes with the console rules (CR, LF, BEL, wrap, scroll).
  void put_text(std::string_view bytes);
  /// printf-style output at the cursor; the text is the program's own format.
  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  /// Output through the standard output stream: LF becomes CR LF.
  void put_stdout(std::string_view bytes);

  // Input.
  /// Reads one line with echo and backspace; keeps at most max_chars characters and
  /// discards the rest of a longer line. Enter echoes CR LF. End of input ends the
  /// program through the fatal-error path.
  std::string read_line(size_t max_chars = 79);
  bool key_waiting();
  /// True when a person answers the keys (see Presenter::interactive).
  bool interactive() const;
  /// Writes the graphics screen to the next snapshot file, when snapshots were asked
  /// for and the graphics screen is shown; every wait for a key does this first.
  void save_snapshot();
  /// Waits for one key without echo; an extended key arrives as 0, then its code.
  int read_key();
  /// Waits for one key ("Strike a key"): an extended key is taken whole, its code
  /// too, and gives 0, so that it can never answer the next question or be typed
  /// into the next line.
  int wait_key();

  // Reading back, for presenters and tests.
  const Cell& cell(int col, int row) const { return cells_[row - 1][col - 1]; }
  /// The 80 characters of a row.
  std::string row_text(int row) const;

 private:
  void put_byte(uint8_t b);
  void line_feed();
  void cursor_event();

  Cell cells_[kRows][kCols];
  int col_ = 1;
  int row_ = 1;
  uint8_t attr_ = 0x07;
  int pending_code_ = -1;  // second half of an extended key
  Presenter* presenter_ = nullptr;
  Graphics* graphics_ = nullptr;
  std::string snapshot_dir_;
  int snapshot_count_ = 0;
};

}  // namespace zan
