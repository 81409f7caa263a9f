// A presenter shows the virtual text console and graphics screen to the user and
// supplies the keys. The console and the graphics screen report every change; a
// presenter draws what it needs from their buffers.
#pragma once

#include <cstdint>

namespace zan {

/// next_key() result when no more input will come.
constexpr int kEndOfInput = -1;
/// next_key() result when the user asked to quit where no screen could be shown (q
/// or Esc under a terminal's size notice): the program ends at once, normally.
constexpr int kQuit = -2;
/// next_key() result base of an extended key: kExtendedKey + code (75 Left, ...).
constexpr int kExtendedKey = 256;
/// The Esc key, as next_key() and the console's key reads return it.
constexpr int kEsc = 27;

class Presenter {
 public:
  virtual ~Presenter() = default;

  // Text console events; positions are (column, row) counted from 1.
  /// A printable byte was stored in a cell.
  virtual void on_cell(int col, int row, uint8_t ch, uint8_t attr) { (void)col, (void)row, (void)ch, (void)attr; }
  /// The cursor was placed by goto_xy, CR or LF (not by writing a character).
  virtual void on_cursor(int col, int row) { (void)col, (void)row; }
  virtual void on_clear_screen() {}
  virtual void on_clear_eol(int col, int row) { (void)col, (void)row; }
  virtual void on_scroll() {}
  virtual void on_bell() {}

  // Graphics screen events.
  /// Graphics mode entered (true) or left for the text console (false).
  virtual void on_graphics_mode(bool active) { (void)active; }
  /// Pixels changed; presenters throttle their redraws.
  virtual void on_graphics_changed() {}

  // Keys.
  /// True when a key can be read without waiting.
  virtual bool key_waiting() = 0;
  /// Called before next_key() blocks: a chance to bring the display up to date.
  virtual void before_key_wait() {}
  /// The next key, waiting for it: a byte 0..255 (Enter is 13, Esc 27, Backspace 8),
  /// kExtendedKey + code for an extended key, kEndOfInput or kQuit.
  virtual int next_key() = 0;

  /// True when a person answers the keys (a terminal): the program may stop for one
  /// so that a result can be read. Scripts and tests are never waited on that way.
  virtual bool interactive() const { return false; }

  /// The program ends: restore the terminal and leave the last message readable.
  virtual void finish() {}
};

}  // namespace zan
