#include "platform/headless_presenter.h"

#include "platform/cp437.h"

#include <string>

namespace zan {

namespace {

// Extended-key codes of the decoded sequences.
constexpr int kLeft = 75, kRight = 77, kCtrlLeft = 115, kCtrlRight = 116;
constexpr int kIns = 82, kDel = 83;
constexpr int kAlt1 = 120, kAlt0 = 129;

}  // namespace

int KeyDecoder::next_byte() {
  if (ahead_count_ > 0) return ahead_[--ahead_count_];
  if (ended_) return -1;
  int b = source_();
  if (b < 0) {
    ended_ = true;
    return -1;
  }
  return b & 0xFF;
}

void KeyDecoder::put_back(const int* bytes, int n) {
  // The end of input is remembered in ended_ and needs no place here.
  for (int i = n - 1; i >= 0; --i) {
    if (bytes[i] >= 0 && ahead_count_ < static_cast<int>(sizeof ahead_ / sizeof ahead_[0]))
      ahead_[ahead_count_++] = bytes[i];
  }
}

int KeyDecoder::next_key() {
  for (;;) {
    int b = next_byte();
    if (after_cr_ && b == '\n') b = next_byte();  // CR LF is one Enter
    after_cr_ = false;
    if (b < 0) return kEndOfInput;
    if (b == '\r') {
      after_cr_ = true;
      return 13;
    }
    if (b == '\n') return 13;
    if (b != kEsc) return b;
    const int key = escape_sequence();
    if (key != kSwallowed) return key;
  }
}

// After an ESC. The sequences of the keys are decoded; any other complete control
// sequence a terminal may send (CSI: ESC [ parameters final byte; SS3: ESC O and one
// byte; OSC: ESC ] up to BEL or ESC \; DCS: ESC P up to ESC \) is swallowed whole.
// Bytes that form no complete sequence within kMaxSequence are keys again, after
// the ESC as the Esc key.
int KeyDecoder::escape_sequence() {
  int seq[kMaxSequence];
  int n = 0;
  auto fail = [&]() {
    put_back(seq, n);
    return kEsc;
  };
  auto next = [&]() { return seq[n++] = next_byte(); };
  const int intro = next();
  if (intro >= '0' && intro <= '9') {
    return kExtendedKey + (intro == '0' ? kAlt0 : kAlt1 + (intro - '1'));
  }
  switch (intro) {
    case '[': {
      // Parameter bytes 0x30..0x3F, intermediate bytes 0x20..0x2F, a final byte.
      std::string body;
      while (n < kMaxSequence) {
        const int c = next();
        if (c >= 0x40 && c <= 0x7E) {
          body.push_back(static_cast<char>(c));
          if (body == "D") return kExtendedKey + kLeft;
          if (body == "C") return kExtendedKey + kRight;
          if (body == "2~") return kExtendedKey + kIns;
          if (body == "3~") return kExtendedKey + kDel;
          if (body == "1;5D") return kExtendedKey + kCtrlLeft;
          if (body == "1;5C") return kExtendedKey + kCtrlRight;
          return kSwallowed;
        }
        if (!(c >= 0x20 && c <= 0x3F)) return fail();
        body.push_back(static_cast<char>(c));
      }
      return fail();
    }
    case 'O': {
      const int c = next();
      return c >= 0x40 && c <= 0x7E ? kSwallowed : fail();
    }
    case ']':
    case 'P':
      // A string up to its terminator: ST (ESC \), or BEL for OSC.
      while (n < kMaxSequence) {
        const int c = next();
        if (c < 0) return fail();
        if (c == 7 && intro == ']') return kSwallowed;
        if (c == kEsc) {
          if (n >= kMaxSequence) break;
          if (next() == '\\') return kSwallowed;
          return fail();
        }
      }
      return fail();
    default: return fail();
  }
}

HeadlessPresenter::HeadlessPresenter(std::FILE* in, std::FILE* out)
    : out_(out), keys_([in]() { return std::getc(in); }) {}

void HeadlessPresenter::new_line() {
  std::fputc('\n', out_);
  col_ = 1;
}

void HeadlessPresenter::on_cell(int col, int row, uint8_t ch, uint8_t) {
  if (row != row_) {
    new_line();
    row_ = row;
  }
  // A text placed further right on its row (a field at its column) keeps its place.
  for (; col_ < col; ++col_) std::fputc(' ', out_);
  std::fputs(cp437_to_utf8(ch), out_);
  col_ = col + 1;
}

void HeadlessPresenter::on_cursor(int, int row) {
  if (row == row_) return;
  new_line();
  row_ = row;
}

void HeadlessPresenter::on_clear_screen() {
  if (col_ > 1) new_line();
  row_ = 1;
}

// The cursor stays on the bottom row while the text moves up: a new transcript line.
void HeadlessPresenter::on_scroll() { new_line(); }

// The transcript is up to date whenever the script is asked for a key.
int HeadlessPresenter::next_key() {
  std::fflush(out_);
  return keys_.next_key();
}

void HeadlessPresenter::finish() {
  if (col_ > 1) new_line();
  std::fflush(out_);
}

std::unique_ptr<Presenter> make_headless_presenter() { return std::make_unique<HeadlessPresenter>(stdin, stdout); }

}  // namespace zan
