/*
 * Keeps a 16-colour screen in memory and tells an optional presenter when it changes. Drawing
 * calls write colour numbers into the pixel array, clipping to its bounds, and then report through
 * changed(). Strings are also recorded in a list beside the pixels, which clearing, bars and later
 * strings prune; lines and single pixels leave it alone. Colours, fill style, write mode and text
 * direction persist between calls, even across a clear.
 */
#include "platform/graphics.h"

#include <cstdlib>
#include <utility>

#include "platform/font8x8.h"
#include "platform/presenter.h"

namespace zan {

int Graphics::init() {
  active_ = true;
  // active_ is already true here, because clearing notifies the presenter before the mode change
  // itself is announced.
  clear_device();
  if (presenter_) presenter_->on_graphics_mode(true);
  return 0;
}

const char* Graphics::error_message(int code) { return code == 0 ? "No error" : "Graphics hardware not detected"; }

void Graphics::enter() {
  active_ = true;
  clear_device();
  if (presenter_) presenter_->on_graphics_mode(true);
}

// A repeated call does nothing, so the presenter hears of each exit once. Pixels and strings
// remain until the next clear.
void Graphics::leave() {
  if (!active_) return;
  active_ = false;
  if (presenter_) presenter_->on_graphics_mode(false);
}

void Graphics::changed() {
  if (presenter_) presenter_->on_graphics_changed();
}

void Graphics::clear_device() {
  for (auto& row : pixels_) {
    for (auto& p : row) p = background_;
  }
  cp_x_ = cp_y_ = 0;
  texts_.clear();
  changed();
}

void Graphics::set_fill_style(FillPattern pattern, int color) {
  fill_pattern_ = pattern;
  fill_color_ = static_cast<uint8_t>(color & 15);
}

// Both operands are at most 15, so exclusive-or stays in range: 14 over 1 gives 15, and 14 again
// gives back 1.
void Graphics::plot(int x, int y, uint8_t c) {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
  if (write_mode_ == WriteMode::Xor) {
    pixels_[y][x] ^= c;
  } else {
    pixels_[y][x] = c;
  }
}

void Graphics::line(int x1, int y1, int x2, int y2) {
  // Bresenham: every pixel of the line exactly once, so a second exclusive-or
  // drawing restores the screen.
  int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    plot(x1, y1, color_);
    if (x1 == x2 && y1 == y2) break;
    // Both tests use this value, taken before err changes, so one pass can step in x and y
    // together. From (0,0) to (3,1), err starts at 2 and the pixels are (0,0), (1,0), (2,1),
    // (3,1).
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
  changed();
}

// Overwrites in either write mode; a point off the screen changes nothing and sends no
// notification.
void Graphics::put_pixel(int x, int y, int color) {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
  pixels_[y][x] = static_cast<uint8_t>(color & 15);
  changed();
}

uint8_t Graphics::get_pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return 0;
  return pixels_[y][x];
}

void Graphics::bar(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  uint8_t c = fill_pattern_ == FillPattern::Empty ? background_ : fill_color_;
  for (int y = top < 0 ? 0 : top; y <= bottom && y < kHeight; ++y) {
    for (int x = left < 0 ? 0 : left; x <= right && x < kWidth; ++x) pixels_[y][x] = c;
  }
  forget_texts(left, top, right, bottom);
  changed();
}

void Graphics::draw_char(int x, int y, uint8_t ch) {
  const uint8_t* glyph = font8x8_glyph(ch);
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      // Clear bits are skipped, so what lies behind the glyph shows through.
      if (!(glyph[r] & (0x80 >> c))) continue;
      if (direction_ == TextDirection::Horizontal) {
        if (x + c >= 0 && x + c < kWidth && y + r >= 0 && y + r < kHeight) pixels_[y + r][x + c] = color_;
      } else {
        // A quarter turn counter-clockwise: glyph column c becomes screen row 7 - c.
        int px = x + r, py = y + 7 - c;
        if (px >= 0 && px < kWidth && py >= 0 && py < kHeight) pixels_[py][px] = color_;
      }
    }
  }
}

void Graphics::forget_texts(int left, int top, int right, int bottom) {
  std::erase_if(texts_, [&](const ScreenText& t) {
    // Corners are inclusive, hence the - 1: an 8-pixel box at x = 0 ends at 7 and does not meet a
    // rectangle starting at 8.
    return t.x <= right && t.x + t.width() - 1 >= left && t.y <= bottom && t.y + t.height() - 1 >= top;
  });
}

void Graphics::out_text_xy(int x, int y, std::string_view text) {
  const int n = static_cast<int>(text.size());
  if (n > 0) {
    ScreenText t;
    t.x = x;
    t.y = y;
    t.vertical = direction_ == TextDirection::Vertical;
    t.color = color_;
    t.text.assign(text);
    // Glyphs written over an older string leave it garbled on the screen: only the
    // newer one is kept.
    forget_texts(t.x, t.y, t.x + t.width() - 1, t.y + t.height() - 1);
    // Added only after the pruning, which would otherwise drop this string too, as its box meets
    // itself.
    texts_.push_back(std::move(t));
  }
  for (int i = 0; i < n; ++i) {
    auto ch = static_cast<uint8_t>(text[i]);
    if (direction_ == TextDirection::Horizontal) {
      draw_char(x + 8 * i, y, ch);
    } else {
      // The string reads upward: its first character at the bottom of the box.
      draw_char(x, y + 8 * (n - 1 - i), ch);
    }
  }
  changed();
}

void Graphics::out_text(std::string_view text) {
  out_text_xy(cp_x_, cp_y_, text);
  // Five characters move the position 40 pixels right; vertical text leaves it where it was.
  if (direction_ == TextDirection::Horizontal) cp_x_ += text_width(text);
}

}  // namespace zan
