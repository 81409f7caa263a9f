// The virtual graphics screen: 640 x 480 pixels of 16 colours. Only the low four bits
// of a colour number count. Text uses an 8 x 8 font of our own, horizontally or
// vertically (rotated a quarter turn, reading upward).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/colors.h"

namespace zan {

class Presenter;

/// A string written with the 8 x 8 font, kept beside the pixels so that a text
/// terminal can show it as characters. Its box: 8 x n pixels from (x, y) for
/// horizontal text; 8 wide and 8 x n high for vertical text, whose first character is
/// at the bottom.
struct ScreenText {
  int x = 0, y = 0;  // top-left corner of the box, pixels
  bool vertical = false;
  uint8_t color = 15;  // 0..15
  std::string text;    // code-page-437 bytes
  int width() const { return vertical ? 8 : 8 * static_cast<int>(text.size()); }
  int height() const { return vertical ? 8 * static_cast<int>(text.size()) : 8; }
};

enum class WriteMode { Copy, Xor };
enum class FillPattern { Empty, Solid };  // Empty fills with the background colour
enum class TextDirection { Horizontal, Vertical };

class Graphics {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;

  void set_presenter(Presenter* p) { presenter_ = p; }

  /// Starts the built-in 640 x 480 x 16 driver; 0 on success, else an error code
  /// whose text error_message() gives.
  int init();
  static const char* error_message(int code);

  /// Enters graphics mode (clears the screen) / returns to the text console.
  void enter();
  void leave();
  bool active() const { return active_; }

  int max_x() const { return kWidth - 1; }
  int max_y() const { return kHeight - 1; }

  void set_bk_color(int color) { background_ = static_cast<uint8_t>(color & 15); }
  /// Fills the whole screen with the background colour.
  void clear_device();
  void set_color(int color) { color_ = static_cast<uint8_t>(color & 15); }
  int color() const { return color_; }
  void set_write_mode(WriteMode m) { write_mode_ = m; }
  void set_fill_style(FillPattern pattern, int color);

  /// Line in the drawing colour and write mode; clipped to the screen.
  void line(int x1, int y1, int x2, int y2);
  void put_pixel(int x, int y, int color);
  uint8_t get_pixel(int x, int y) const;
  /// Filled rectangle, corners inclusive, in the fill style.
  void bar(int left, int top, int right, int bottom);

  void set_text_direction(TextDirection d) { direction_ = d; }
  void move_to(int x, int y) {
    cp_x_ = x;
    cp_y_ = y;
  }
  int get_x() const { return cp_x_; }
  int get_y() const { return cp_y_; }
  /// Text with its top-left corner at (x, y); vertical text runs upward from the
  /// bottom of a box text_width() high.
  void out_text_xy(int x, int y, std::string_view text);
  /// Text at the text position; horizontal text advances the position.
  void out_text(std::string_view text);
  int text_width(std::string_view text) const { return 8 * static_cast<int>(text.size()); }
  int text_height(std::string_view) const { return 8; }

  const uint8_t* pixels() const { return &pixels_[0][0]; }

  /// The strings on the screen, oldest first. A string leaves the list when the
  /// screen is cleared, a bar covers part of its box, or a later string is written
  /// over part of its box.
  const std::vector<ScreenText>& texts() const { return texts_; }

 private:
  void plot(int x, int y, uint8_t c);  // honours the write mode
  void draw_char(int x, int y, uint8_t ch);
  void changed();
  /// Drops the strings whose box meets the rectangle [left, right] x [top, bottom].
  void forget_texts(int left, int top, int right, int bottom);

  uint8_t pixels_[kHeight][kWidth] = {};
  bool active_ = false;
  uint8_t background_ = 0;
  uint8_t color_ = 15;
  uint8_t fill_color_ = 15;
  FillPattern fill_pattern_ = FillPattern::Solid;
  WriteMode write_mode_ = WriteMode::Copy;
  TextDirection direction_ = TextDirection::Horizontal;
  int cp_x_ = 0;
  int cp_y_ = 0;
  Presenter* presenter_ = nullptr;
  std::vector<ScreenText> texts_;
};

}  // namespace zan
