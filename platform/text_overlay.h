// The text of the graphics screen as terminal characters over its braille picture.
// Every string written with the 8 x 8 font becomes one unbroken run of characters in
// the colour it was drawn with (a vertical string a column read upward), and its
// pixels are left out of the braille dots, so that numbers stay legible at any scale
// of the picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/graphics_render.h"

namespace zan {

/// Where a braille picture of cols x rows cells lies in a window: its top-left cell at
/// (left, top), cells counted from 0.
struct BraillePlace {
  int cols = 1, rows = 1;
  int left = 0, top = 0;
  int window_cols = 1, window_rows = 1;
};

/// One string in window cells. Horizontal: characters at (col + i, row). Vertical: the
/// first character at (col, row), the next one above it.
struct OverlayRun {
  int col = 0, row = 0;
  bool vertical = false;
  uint8_t color = 15;
  std::string text;  // code-page-437 bytes, at most as long as fits the window
};

struct TextOverlay {
  std::vector<BrailleCell> cells;  // the picture, row by row, without text pixels
  std::vector<OverlayRun> runs;    // drawn after the cells, over them
};

/// The runs of the screen's strings. Strings written one after another at the text
/// position are joined into one. A run starts at the cell of its first glyph, unless
/// it is longer than the cells its pixels cover (a small window), when it is centred
/// on them; a run that would leave the window is moved back into it. Runs of one row
/// keep a blank cell between them: a run that would touch one written before it goes
/// to the row below when that is free there, else further right. A vertical run
/// (the y title) keeps clear of them by moving left; where it cannot, it comes first
/// in the list, drawn under the horizontal ones.
std::vector<OverlayRun> layout_text_overlay(const std::vector<ScreenText>& texts, const BraillePlace& place);

/// The picture and its text: the braille cells without the text pixels, emptied
/// under every run, and the runs.
TextOverlay render_text_overlay(const Graphics& g, const BraillePlace& place);

}  // namespace zan
