// The 640 x 480 graphics screen drawn for a text terminal: as Unicode braille cells
// (each cell 2 x 4 dots, each dot a block of pixels) or as a sixel image in the
// 16-colour VGA palette.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zan {

class Graphics;

/// The VGA palette, 0xRRGGBB per colour number 0..15.
extern const uint32_t kVgaPalette[16];

/// One terminal cell of a braille picture. dots: the Unicode braille dot bits
/// (0x01 dot 1 top left, 0x08 dot 4 top right, ..., 0x40 and 0x80 the bottom row);
/// color: the most frequent non-black colour of the cell's pixels, 0 when all black.
struct BrailleCell {
  uint8_t dots = 0;
  uint8_t color = 0;
};

/// A rectangle of screen pixels, corners inclusive.
struct PixelBox {
  int left = 0, top = 0, right = -1, bottom = -1;
};

/// The screen in cols x rows cells, row by row; a dot is set when any pixel of its
/// block is not black. REQUIRES: cols > 0, rows > 0.
std::vector<BrailleCell> render_braille(const Graphics& g, int cols, int rows);
/// The same with the pixels inside the hidden boxes taken as black (text that a
/// terminal shows as characters instead).
std::vector<BrailleCell> render_braille(const Graphics& g, int cols, int rows,
                                        const std::vector<PixelBox>& hidden);

/// The cells a braille picture takes in a cols x rows window, keeping the screen's
/// 4:3 shape on cells twice as high as wide (so that braille dots are square).
void fit_braille(int cols, int rows, int* used_cols, int* used_rows);

/// The UTF-8 text of a braille pattern: U+2800 + dots.
std::string braille_utf8(uint8_t dots);
/// A look-alike for a terminal without Unicode: ' ' empty, '\'' dots only in the upper
/// half, '.' only in the lower half, ':' both.
char braille_ascii(uint8_t dots);

/// The screen as one sixel image of width x height pixels (nearest pixel when scaled),
/// from the DCS introducer "\033P" to the string terminator "\033\\", with the 16 VGA
/// colours as its palette. REQUIRES: 0 < width <= 640, 0 < height <= 480.
std::string render_sixel(const Graphics& g, int width, int height);

/// The largest size, at most 640 x 480 and of the screen's shape, that fits in
/// width x height pixels.
void fit_sixel(int width, int height, int* used_width, int* used_height);

}  // namespace zan
