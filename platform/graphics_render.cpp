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

// The braille cells of a cols x rows picture: the pixel blocks of every dot, worked
// out once per picture.
class BrailleGrid {
 public:
  BrailleGrid(const Graphics& g, int cols, int rows)
      : pixels_(g.pixels()), cols_(cols), rows_(rows), x_first_(2 * cols), x_last_(2 * cols),
        y_first_(4 * rows), y_last_(4 * rows) {
    for (int j = 0; j < 2 * cols; ++j) block(j, 2 * cols, W, &x_first_[j], &x_last_[j]);
    for (int j = 0; j < 4 * rows; ++j) block(j, 4 * rows, H, &y_first_[j], &y_last_[j]);
  }

  /// Cell (cc, cr) from the pixels for which hidden(x, y) is false.
  template <typename Hidden>
  BrailleCell cell(int cc, int cr, Hidden hidden) const {
    int counts[16] = {};
    uint8_t dots = 0;
    for (int dr = 0; dr < 4; ++dr) {
      const int y0 = y_first_[4 * cr + dr], y1 = y_last_[4 * cr + dr];
      for (int dc = 0; dc < 2; ++dc) {
        const int j = 2 * cc + dc;
        bool lit = false;
        for (int y = y0; y < y1; ++y) {
          const uint8_t* row = pixels_ + static_cast<size_t>(y) * W;
          for (int x = x_first_[j]; x < x_last_[j]; ++x) {
            if (row[x] && !hidden(x, y)) {
              ++counts[row[x] & 15];
              lit = true;
            }
          }
        }
        if (lit) dots |= kDotBit[dr][dc];
      }
    }
    BrailleCell out;
    out.dots = dots;
    for (int c = 1; c < 16; ++c) {
      if (counts[c] > counts[out.color]) out.color = static_cast<uint8_t>(c);
    }
    return out;
  }

  /// The cells whose pixels meet the box: [c0, c1] x [r0, r1]; false when none do.
  bool cells_of(const PixelBox& b, int* c0, int* r0, int* c1, int* r1) const {
    int left = std::max(b.left, 0), right = std::min(b.right, W - 1);
    int top = std::max(b.top, 0), bottom = std::min(b.bottom, H - 1);
    if (left > right || top > bottom) return false;
    *c0 = cols_ - 1;
    *c1 = 0;
    for (int j = 0; j < 2 * cols_; ++j) {
      if (x_first_[j] <= right && x_last_[j] > left) {
        *c0 = std::min(*c0, j / 2);
        *c1 = std::max(*c1, j / 2);
      }
    }
    *r0 = rows_ - 1;
    *r1 = 0;
    for (int j = 0; j < 4 * rows_; ++j) {
      if (y_first_[j] <= bottom && y_last_[j] > top) {
        *r0 = std::min(*r0, j / 4);
        *r1 = std::max(*r1, j / 4);
      }
    }
    return *c0 <= *c1 && *r0 <= *r1;
  }

 private:
  const uint8_t* pixels_;
  int cols_, rows_;
  std::vector<int> x_first_, x_last_, y_first_, y_last_;
};

}  // namespace

std::vector<BrailleCell> render_braille(const Graphics& g, int cols, int rows) {
  return render_braille(g, cols, rows, {});
}

std::vector<BrailleCell> render_braille(const Graphics& g, int cols, int rows,
                                        const std::vector<PixelBox>& hidden) {
  std::vector<BrailleCell> cells(static_cast<size_t>(cols) * rows);
  BrailleGrid grid(g, cols, rows);
  auto none = [](int, int) { return false; };
  for (int cr = 0; cr < rows; ++cr) {
    for (int cc = 0; cc < cols; ++cc) cells[static_cast<size_t>(cr) * cols + cc] = grid.cell(cc, cr, none);
  }
  // The few cells under a hidden box again, without the pixels inside any of them.
  auto inside = [&](int x, int y) {
    for (const PixelBox& b : hidden) {
      if (x >= b.left && x <= b.right && y >= b.top && y <= b.bottom) return true;
    }
    return false;
  };
  for (const PixelBox& b : hidden) {
    int c0, r0, c1, r1;
    if (!grid.cells_of(b, &c0, &r0, &c1, &r1)) continue;
    for (int cr = r0; cr <= r1; ++cr) {
      for (int cc = c0; cc <= c1; ++cc) cells[static_cast<size_t>(cr) * cols + cc] = grid.cell(cc, cr, inside);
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
    std::snprintf(buf, sizeof buf, "#%d;2;%d;%d;%d", c, pct(rgb >> 16), pct((rgb >> 8) & 0xFF),
                  pct(rgb & 0xFF));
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
