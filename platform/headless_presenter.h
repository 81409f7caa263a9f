// The headless presenter: the program driven by a script, `zan file.mec < keys.txt`.
//
// Keys: every byte of standard input is one key. LF is Enter (13); a CR before it is
// dropped and a lone CR is Enter too. The escape sequences of a terminal's editing
// keys are decoded as
//
//   ESC [ D  Left (75)        ESC [ 1 ; 5 D  Ctrl+Left (115)     ESC [ 2 ~  Ins (82)
//   ESC [ C  Right (77)       ESC [ 1 ; 5 C  Ctrl+Right (116)    ESC [ 3 ~  Del (83)
//
// ESC followed by a digit is Alt with that digit (Alt+1..Alt+9 = 120..128, Alt+0 =
// 129). Any other ESC is the Esc key (27) and the bytes after it are keys again.
// "Is a key waiting?" is always answered no, so keys typed ahead are never swallowed
// by the checks of a running fit or analysis.
//
// Transcript: standard output carries the console text as written, code-page-437
// bytes as UTF-8, a line break where the cursor moves to another row, the screen is
// cleared or scrolls; no colours, no cursor movements, no bell.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

#include "platform/presenter.h"

namespace zan {

/// Turns a stream of script bytes into the keys of the presenter interface. It reads
/// one byte at a time and never more than the sequence in hand needs, so it does not
/// wait for input that a script may never send.
class KeyDecoder {
 public:
  /// The next byte 0..255, or a negative value at the end of input.
  using ByteSource = std::function<int()>;

  explicit KeyDecoder(ByteSource source) : source_(std::move(source)) {}

  /// A byte 0..255 (Enter 13, Esc 27), kExtendedKey + code, or kEndOfInput.
  int next_key();

 private:
  int next_byte();
  /// The bytes read after an ESC that turned out to be no sequence: keys again.
  void put_back(const int* bytes, int n);

  ByteSource source_;
  /// Longest control sequence read past an ESC before its bytes count as keys again.
  static constexpr int kMaxSequence = 256;
  /// escape_sequence(): a sequence swallowed whole, no key.
  static constexpr int kSwallowed = -2;
  int escape_sequence();

  int ahead_[kMaxSequence];  // put-back bytes, next one last
  int ahead_count_ = 0;
  bool ended_ = false;     // the source reported its end: never ask it again
  bool after_cr_ = false;  // an LF right after a CR belongs to that CR's Enter
};

class HeadlessPresenter : public Presenter {
 public:
  /// Keys from in, the transcript to out; neither is closed.
  HeadlessPresenter(std::FILE* in, std::FILE* out);

  void on_cell(int col, int row, uint8_t ch, uint8_t attr) override;
  void on_cursor(int col, int row) override;
  void on_clear_screen() override;
  void on_scroll() override;
  /// A run or a plot begins or ends: the transcript so far is handed on, so that a
  /// script sees what was said before a long run (its announced time) while it runs.
  void on_graphics_mode(bool) override { std::fflush(out_); }

  bool key_waiting() override { return false; }
  int next_key() override;
  void finish() override;

 private:
  void new_line();

  std::FILE* out_;
  KeyDecoder keys_;
  int row_ = 1;  // console row of the transcript line being written
  int col_ = 1;  // console column the transcript line has reached
};

/// The headless presenter on standard input and output.
std::unique_ptr<Presenter> make_headless_presenter();

}  // namespace zan
