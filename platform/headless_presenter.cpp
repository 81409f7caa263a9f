#include "platform/headless_presenter.h"

#include "platform/cp437.h"

namespace zan {

namespace {

constexpr int kEsc = 27;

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

  // An ESC: read only as far as the bytes still match one of the sequences. Where
  // they stop matching, the ESC is the Esc key and the bytes read are keys again.
  int seq[5];
  int n = 0;
  auto fail = [&]() {
    put_back(seq, n);
    return kEsc;
  };
  seq[n++] = next_byte();
  if (seq[0] >= '0' && seq[0] <= '9') {
    return kExtendedKey + (seq[0] == '0' ? kAlt0 : kAlt1 + (seq[0] - '1'));
  }
  if (seq[0] != '[') return fail();
  seq[n++] = next_byte();
  switch (seq[1]) {
    case 'D':
      return kExtendedKey + kLeft;
    case 'C':
      return kExtendedKey + kRight;
    case '2':
    case '3': {
      seq[n++] = next_byte();
      if (seq[2] != '~') return fail();
      return kExtendedKey + (seq[1] == '2' ? kIns : kDel);
    }
    case '1': {
      seq[n++] = next_byte();
      if (seq[2] != ';') return fail();
      seq[n++] = next_byte();
      if (seq[3] != '5') return fail();
      seq[n++] = next_byte();
      if (seq[4] == 'D') return kExtendedKey + kCtrlLeft;
      if (seq[4] == 'C') return kExtendedKey + kCtrlRight;
      return fail();
    }
    default:
      return fail();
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

std::unique_ptr<Presenter> make_headless_presenter() {
  return std::make_unique<HeadlessPresenter>(stdin, stdout);
}

}  // namespace zan
