#include "platform/graphics_render.h"

#include <algorithm>
#include <cstdio>

#include "platform/graphics.h"

namespace zan {

const uint32_t kVgaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {

constexpr int W = Graphics::kWidth;
constexpr int H = Graphics::kHeight;

// Braille dot bits by position in the 2 x 4 cell: [row][column].
constexpr uint8_t kDotBit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

// The pixel range [first, last) of block i of n over size pixels; at least one pixel
// even when there are more blocks than pixels.
void block(int i, int n, int size, int* first, int* last) {
  *first = static_cast<int>(static_cast<long>(i) * size / n);
  *last = static_cast<int>(static_cast<long>(i + 1) * size / n);
  if (*last <= *first) *last = std::min(*first + 1, size);
}

}  // namespace

namespace {

// Cells [c0, c1] x [r0, r1] of a cols x rows picture, from the pixels for which
// hidden(x, y) is false. x_first, x_last: the pixel columns of each dot column.
template <typename Hidden>
void render_cells(const uint8_t* pixels, int cols, int rows, const int* x_first, const int* x_last, int c0, int c1,
                  int r0, int r1, Hidden hidden, BrailleCell* cells) {
  const int dot_rows = 4 * rows;
  for (int cr = r0; cr <= r1; ++cr) {
    for (int cc = c0; cc <= c1; ++cc) {
      int counts[16] = {};
      uint8_t dots = 0;
      for (int dr = 0; dr < 4; ++dr) {
        int y0, y1;
        block(4 * cr + dr, dot_rows, H, &y0, &y1);
        for (int dc = 0; dc < 2; ++dc) {
          int j = 2 * cc + dc;
          bool lit = false;
          for (int y = y0; y < y1; ++y) {
            const uint8_t* row = pixels + static_cast<size_t>(y) * W;
            for (int x = x_first[j]; x < x_last[j]; ++x) {
              if (row[x] && !hidden(x, y)) {
                ++counts[row[x] & 15];
                lit = true;
              }
            }
          }
          if (lit) dots |= kDotBit[dr][dc];
        }
      }
      BrailleCell& cell = cells[static_cast<size_t>(cr) * cols + cc];
      cell.dots = dots;
      cell.color = 0;
      for (int c = 1; c < 16; ++c) {
        if (counts[c] > counts[cell.color]) cell.color = static_cast<uint8_t>(c);
      }
    }
  }
}

// The cells [c0, c1] x [r0, r1] whose pixels meet the box; false when there are none.
bool cells_of(const PixelBox& b, int cols, int rows, int* c0, int* r0, int* c1, int* r1) {
  int left = std::max(b.left, 0), right = std::min(b.right, W - 1);
  int top = std::max(b.top, 0), bottom = std::min(b.bottom, H - 1);
  if (left > right || top > bottom) return false;
  // Block i of n covers [i size / n, (i + 1) size / n), at least one pixel: the
  // first and last block meeting a pixel range, found by search from the estimate.
  auto first_block = [](int pixel, int n, int size) {
    int i = static_cast<int>(static_cast<long>(pixel) * n / size);
    int f, l;
    while (i > 0 && (block(i, n, size, &f, &l), f > pixel)) --i;
    while (i + 1 < n && (block(i, n, size, &f, &l), l <= pixel)) ++i;
    return i;
  };
  auto last_block = [](int pixel, int n, int size) {
    int i = static_cast<int>(static_cast<long>(pixel) * n / size);
    int f, l;
    while (i + 1 < n && (block(i + 1, n, size, &f, &l), f <= pixel)) ++i;
    while (i > 0 && (block(i, n, size, &f, &l), f > pixel)) --i;
    return i;
  };
  *c0 = first_block(left, 2 * cols, W) / 2;
  *c1 = last_block(right, 2 * cols, W) / 2;
  *r0 = first_block(top, 4 * rows, H) / 4;
  *r1 = last_block(bottom, 4 * rows, H) / 4;
  return *c0 <= *c1 && *r0 <= *r1;
}

}  // namespace

std::vector<BrailleCell> render_braille(const Graphics& g, int cols, int rows) {
  return render_braille(g, cols, rows, {});
}

std::vector<BrailleCell> render_braille(const Graphics& g, int cols, int rows,
                                        const std::vector<PixelBox>& hidden) {
  std::vector<BrailleCell> cells(static_cast<size_t>(cols) * rows);
  const uint8_t* pixels = g.pixels();
  const int dot_cols = 2 * cols;
  // Column ranges are the same for every row of dots: work them out once.
  std::vector<int> x_first(dot_cols), x_last(dot_cols);
  for (int j = 0; j < dot_cols; ++j) block(j, dot_cols, W, &x_first[j], &x_last[j]);
  auto visible = [](int, int) { return false; };
  if (hidden.empty()) {
    render_cells(pixels, cols, rows, x_first.data(), x_last.data(), 0, cols - 1, 0, rows - 1, visible,
                 cells.data());
    return cells;
  }

  // The few cells under a hidden box are drawn without the pixels inside the boxes
  // that meet them; the others as they are.
  std::vector<uint8_t> touched(cells.size(), 0);
  for (const PixelBox& b : hidden) {
    int c0, r0, c1, r1;
    if (!cells_of(b, cols, rows, &c0, &r0, &c1, &r1)) continue;
    for (int cr = r0; cr <= r1; ++cr) {
      for (int cc = c0; cc <= c1; ++cc) touched[static_cast<size_t>(cr) * cols + cc] = 1;
    }
  }
  std::vector<const PixelBox*> near;
  auto inside = [&](int x, int y) {
    for (const PixelBox* b : near) {
      if (x >= b->left && x <= b->right && y >= b->top && y <= b->bottom) return true;
    }
    return false;
  };
  for (int cr = 0; cr < rows; ++cr) {
    const uint8_t* t = &touched[static_cast<size_t>(cr) * cols];
    for (int cc = 0; cc < cols;) {
      int end = cc;
      while (end < cols && !t[end]) ++end;
      if (end > cc) {
        render_cells(pixels, cols, rows, x_first.data(), x_last.data(), cc, end - 1, cr, cr, visible,
                     cells.data());
        cc = end;
        continue;
      }
      // Only the boxes that meet this cell's pixels.
      int y_top, y_end, unused;
      block(4 * cr, 4 * rows, H, &y_top, &unused);
      block(4 * cr + 3, 4 * rows, H, &unused, &y_end);
      const int x_left = x_first[2 * cc], x_end = x_last[2 * cc + 1];
      near.clear();
      for (const PixelBox& b : hidden) {
        if (b.left < x_end && b.right >= x_left && b.top < y_end && b.bottom >= y_top) near.push_back(&b);
      }
      render_cells(pixels, cols, rows, x_first.data(), x_last.data(), cc, cc, cr, cr, inside, cells.data());
      ++cc;
    }
  }
  return cells;
}

void fit_braille(int cols, int rows, int* used_cols, int* used_rows) {
  // A cell holds 2 x 4 dots and is about half as wide as high, so dots are square
  // and 4:3 needs cols = rows * 8 / 3.
  int c = (rows * 8 + 1) / 3, r = rows;
  if (c > cols) {
    c = cols;
    r = (cols * 3 + 4) / 8;
  }
  *used_cols = std::max(1, std::min(c, cols));
  *used_rows = std::max(1, std::min(r, rows));
}

std::string braille_utf8(uint8_t dots) {
  // U+2800..U+28FF in UTF-8: E2, A0 + the top two bits, 80 + the low six.
  std::string s(3, '\0');
  s[0] = static_cast<char>(0xE2);
  s[1] = static_cast<char>(0xA0 | (dots >> 6));
  s[2] = static_cast<char>(0x80 | (dots & 0x3F));
  return s;
}

char braille_ascii(uint8_t dots) {
  bool upper = dots & 0x1B;  // dots 1, 2, 4, 5: the upper two rows
  bool lower = dots & 0xE4;  // dots 3, 6, 7, 8
  return upper && lower ? ':' : upper ? '\'' : lower ? '.' : ' ';
}

void fit_sixel(int width, int height, int* used_width, int* used_height) {
  int w = std::min(width, W), h = w * H / W;
  if (h > height) {
    h = std::min(height, H);
    w = h * W / H;
  }
  *used_width = std::max(1, w);
  *used_height = std::max(1, h);
}

namespace {

// A run of one sixel character, with the repeat introducer where it is shorter.
void put_run(std::string& out, char ch, int n) {
  if (n > 3) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "!%d", n);
    out += buf;
    out += ch;
  } else {
    out.append(static_cast<size_t>(n), ch);
  }
}

}  // namespace

std::string render_sixel(const Graphics& g, int width, int height) {
  std::string out;
  out.reserve(64 * 1024);
  char buf[64];
  // Aspect 1:1 (P1 = 9 is overridden by the raster attributes anyway), pixels not
  // named keep their colour (P2 = 1): every pixel is named below, black included.
  std::snprintf(buf, sizeof buf, "\033P9;1q\"1;1;%d;%d", width, height);
  out += buf;
  for (int c = 0; c < 16; ++c) {
    uint32_t rgb = kVgaPalette[c];
    // Sixel colours are given in percent.
    auto pct = [](uint32_t v) { return static_cast<int>((v * 100 + 127) / 255); };
    std::snprintf(buf, sizeof buf, "#%d;2;%d;%d;%d", c, pct(rgb >> 16), pct((rgb >> 8) & 0xFF), pct(rgb & 0xFF));
    out += buf;
  }

  const uint8_t* pixels = g.pixels();
  std::vector<int> source_x(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) source_x[x] = x * W / width;
  // masks[c * width + x]: the six-pixel column of colour c at x in the current band.
  std::vector<uint8_t> masks(16 * static_cast<size_t>(width));
  for (int y0 = 0; y0 < height; y0 += 6) {
    std::fill(masks.begin(), masks.end(), 0);
    unsigned present = 0;
    for (int r = 0; r < 6 && y0 + r < height; ++r) {
      const uint8_t* row = pixels + static_cast<size_t>((y0 + r) * H / height) * W;
      for (int x = 0; x < width; ++x) {
        int c = row[source_x[x]] & 15;
        masks[static_cast<size_t>(c) * width + x] |= static_cast<uint8_t>(1 << r);
        present |= 1u << c;
      }
    }
    bool first = true;
    for (int c = 0; c < 16; ++c) {
      if (!(present & (1u << c))) continue;
      if (!first) out += '$';  // back to the start of the band for the next colour
      first = false;
      std::snprintf(buf, sizeof buf, "#%d", c);
      out += buf;
      const uint8_t* m = &masks[static_cast<size_t>(c) * width];
      int end = width;
      while (end > 0 && m[end - 1] == 0) --end;  // blank tail: nothing to send
      for (int x = 0; x < end;) {
        int n = 1;
        while (x + n < end && m[x + n] == m[x]) ++n;
        put_run(out, static_cast<char>(63 + m[x]), n);
        x += n;
      }
    }
    if (y0 + 6 < height) out += '-';  // next band
  }
  out += "\033\\";
  return out;
}

}  // namespace zan
