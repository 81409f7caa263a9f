#include "platform/console.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "base/fatal_error.h"
#include "platform/graphics.h"
#include "platform/png_snapshot.h"
#include "platform/presenter.h"

namespace zan {

Console::Console() = default;

void Console::clear_screen() {
  for (auto& row : cells_) {
    for (auto& c : row) c = Cell{' ', attr_};
  }
  col_ = 1;
  row_ = 1;
  if (presenter_) presenter_->on_clear_screen();
}

void Console::clear_eol() {
  for (int c = col_; c <= kCols; ++c) cells_[row_ - 1][c - 1] = Cell{' ', attr_};
  if (presenter_) presenter_->on_clear_eol(col_, row_);
}

void Console::goto_xy(int col, int row) {
  if (col < 1) col = 1;
  if (col > kCols) col = kCols;
  if (row < 1) row = 1;
  if (row > kRows) row = kRows;
  col_ = col;
  row_ = row;
  cursor_event();
}

void Console::text_color(int color) {
  // Only the background bits survive, so a colour without 128 also switches blink off: 0x8E on
  // attribute 0x17 gives 0x9E.
  attr_ = static_cast<uint8_t>((attr_ & 0x70) | (color & 0x0F) | (color & 0x80));
}

void Console::text_background(int color) { attr_ = static_cast<uint8_t>((attr_ & 0x8F) | ((color & 0x07) << 4)); }

void Console::cursor_event() {
  if (presenter_) presenter_->on_cursor(col_, row_);
}

// Does not report a plain move down; put_byte calls cursor_event afterwards, once the column is
// final too.
void Console::line_feed() {
  if (row_ < kRows) {
    ++row_;
    return;
  }
  // Scroll: every row moves up one; the new bottom row is blank.
  for (int r = 1; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) cells_[r - 1][c] = cells_[r][c];
  }
  for (auto& c : cells_[kRows - 1]) c = Cell{' ', attr_};
  if (presenter_) presenter_->on_scroll();
}

void Console::put_byte(uint8_t b) {
  switch (b) {
    case '\r':
      col_ = 1;
      cursor_event();
      return;
    case '\n':
      line_feed();
      cursor_event();
      return;
    case 7:
      if (presenter_) presenter_->on_bell();
      return;
    case '\b':
      if (col_ > 1) --col_;
      cursor_event();
      return;
    default: break;
  }
  cells_[row_ - 1][col_ - 1] = Cell{b, attr_};
  if (presenter_) presenter_->on_cell(col_, row_, b, attr_);
  if (++col_ > kCols) {
    col_ = 1;
    line_feed();
    cursor_event();
  }
}

void Console::put_text(std::string_view bytes) {
  for (char ch : bytes) put_byte(static_cast<uint8_t>(ch));
}

void Console::print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // The measuring pass uses up its argument list, so it gets a copy and the real pass keeps the
  // original.
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n > 0) {
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, args);
    put_text(std::string_view(buf.data(), static_cast<size_t>(n)));
  }
  va_end(args);
}

void Console::put_stdout(std::string_view bytes) {
  for (char ch : bytes) {
    if (ch == '\n') put_byte('\r');
    put_byte(static_cast<uint8_t>(ch));
  }
}

bool Console::key_waiting() {
  // The second half of an extended key counts as waiting, since read_key can return it without
  // asking the presenter.
  if (pending_code_ >= 0) return true;
  return presenter_ && presenter_->key_waiting();
}

int Console::wait_key() {
  const int key = read_key();
  if (key == 0) read_key();
  return key;
}

bool Console::interactive() const { return presenter_ != nullptr && presenter_->interactive(); }

void Console::save_snapshot() {
  if (graphics_ && graphics_->active() && !snapshot_dir_.empty()) {
    char name[32];
    std::snprintf(name, sizeof name, "/screen-%04d.png", ++snapshot_count_);
    // A snapshot asked for and not written (a full disk, the folder gone) is no
    // quiet gap in the series: the program says which file and ends.
    const std::string path = snapshot_dir_ + name;
    if (!write_png_snapshot(*graphics_, path)) fatal_unwritten(path);
  }
}

int Console::read_key() {
  if (pending_code_ >= 0) {
    int code = pending_code_;
    pending_code_ = -1;
    return code;
  }
  if (!presenter_) fatal_error("Input ended [%s].", "stdin");
  save_snapshot();
  // A bare 0 from a presenter (a NUL byte in a script) would pass for the first half
  // of an extended key and swallow the key after it as its code: it is no key.
  int key;
  do {
    presenter_->before_key_wait();
    key = presenter_->next_key();
  } while (key == 0);
  if (key == kEndOfInput) fatal_error("Input ended [%s].", "stdin");
  // Asked for, so it ends like a finished session, through the same exit.
  if (key == kQuit) throw FatalError("\r\nEnded: the terminal was too small to show ZAN.", kExitNormal);
  if (key >= kExtendedKey) {
    pending_code_ = (key - kExtendedKey) & 0xFF;
    return 0;
  }
  return key & 0xFF;
}

std::string Console::read_line(size_t max_chars) {
  std::string line;
  for (;;) {
    int key = read_key();
    if (key == 0) {  // extended key: its code follows and is dropped
      read_key();
      continue;
    }
    if (key == '\r' || key == '\n') {
      put_text("\r\n");
      return line;
    }
    if (key == '\b' || key == 127) {
      if (!line.empty()) {
        line.pop_back();
        put_text("\b \b");
      }
      continue;
    }
    if (key < 32 || key == kEsc) continue;
    if (line.size() < max_chars) {
      line.push_back(static_cast<char>(key));
      put_byte(static_cast<uint8_t>(key));
    }
  }
}

std::string Console::row_text(int row) const {
  std::string s;
  // The row must be 1 to 25, as it indexes the cells directly.
  for (int c = 1; c <= kCols; ++c) s.push_back(static_cast<char>(cell(c, row).ch));
  return s;
}

}  // namespace zan
