#include "platform/text_overlay.h"

#include <algorithm>
#include <utility>

namespace zan {

namespace {

// The picture cell that holds a pixel; pixels off the screen give the nearest cell.
int cell_of(int pixel, int pixels, int cells) {
  long c = pixel < 0 ? 0 : static_cast<long>(pixel) * cells / pixels;
  return static_cast<int>(std::clamp<long>(c, 0, cells - 1));
}

// The first cell of a run of n characters whose glyphs cover the cells first..last:
// the first of them when the run fits, otherwise the run centred on them.
int run_start(int first, int last, int n) {
  int span = last - first + 1;
  return n <= span ? first : first - (n - span) / 2;
}

OverlayRun place_text(const ScreenText& t, const BraillePlace& p) {
  const int n = static_cast<int>(t.text.size());
  const int W = Graphics::kWidth, H = Graphics::kHeight;
  OverlayRun run;
  run.vertical = t.vertical;
  run.color = t.color;
  run.text = t.text;
  // Each glyph is placed by its centre, which is 4 pixels into its 8 x 8 box.
  if (!t.vertical) {
    int first = cell_of(t.x + 4, W, p.cols), last = cell_of(t.x + 8 * n - 4, W, p.cols);
    run.col = p.left + run_start(first, last, n);
    run.row = p.top + cell_of(t.y + 4, H, p.rows);
  } else {
    // The first character is at the bottom of the box; the run goes up from it.
    int bottom = cell_of(t.y + 8 * n - 4, H, p.rows), top = cell_of(t.y + 4, H, p.rows);
    // Counted downward from the top: run_start gives the top cell of the run.
    int top_cell = run_start(top, bottom, n);
    run.col = p.left + cell_of(t.x + 4, W, p.cols);
    run.row = p.top + top_cell + n - 1;
  }
  return run;
}

// A vertical run kept inside the window rows; longer than the window, it keeps its
// first characters.
void fit_vertical(OverlayRun& run, int window_rows) {
  int n = static_cast<int>(run.text.size());
  if (n > window_rows) {
    run.text.resize(static_cast<size_t>(window_rows));
    n = window_rows;
  }
  run.row = std::clamp(run.row, n - 1, window_rows - 1);
}

int length(const OverlayRun& r) { return static_cast<int>(r.text.size()); }

// A horizontal run kept inside the window; longer than the window, it keeps its
// first characters.
void fit_horizontal(OverlayRun& run, const BraillePlace& p) {
  if (length(run) > p.window_cols) run.text.resize(static_cast<size_t>(p.window_cols));
  run.col = std::clamp(run.col, 0, p.window_cols - length(run));
  run.row = std::clamp(run.row, 0, p.window_rows - 1);
}

// The columns taken on each window row by the horizontal runs placed so far.
class RowSpace {
 public:
  explicit RowSpace(int rows) : taken_(static_cast<size_t>(rows)) {}

  /// The first column from col on at which n cells of the row are free, with a
  /// blank cell between them and any run already there.
  int free_from(int row, int col, int n) const {
    for (bool moved = true; moved;) {
      moved = false;
      for (const auto& [a, b] : taken_[static_cast<size_t>(row)]) {
        if (col <= b && col + n >= a) {
          col = b + 1;
          moved = true;
        }
      }
    }
    return col;
  }
  void take(int row, int col, int n) { taken_[static_cast<size_t>(row)].push_back({col, col + n}); }
  /// Whether the column col of rows first .. last is free, a blank cell either side.
  bool column_free(int first, int last, int col) const {
    for (int r = first; r <= last; ++r) {
      if (free_from(r, col, 1) != col) return false;
    }
    return true;
  }

 private:
  std::vector<std::vector<std::pair<int, int>>> taken_;  // [first, end) columns
};

// Places a horizontal run where it is free: at its cell; else on the row below when
// that is free (two lines of the screen that fall into one row of a small window);
// else pushed right along its own row, and cut at the window's edge.
void settle(OverlayRun& run, const BraillePlace& p, RowSpace& space) {
  const int n = length(run);
  if (space.free_from(run.row, run.col, n) != run.col && run.row + 1 < p.window_rows &&
      space.free_from(run.row + 1, run.col, n) == run.col) {
    ++run.row;
  }
  run.col = space.free_from(run.row, run.col, n);
  if (run.col + n > p.window_cols) run.text.resize(static_cast<size_t>(std::max(0, p.window_cols - run.col)));
  space.take(run.row, run.col, length(run));
}

// Places a vertical run (the y title) after the horizontal ones: in its column when
// that is free, else in the nearest free column to the left of it; where none is, it
// stays and is drawn under them, so that no label loses a character to it.
void settle_vertical(OverlayRun& run, RowSpace& space) {
  const int first = run.row - length(run) + 1, last = run.row;
  for (int col = run.col; col >= 0; --col) {
    if (space.column_free(first, last, col)) {
      run.col = col;
      break;
    }
  }
  for (int r = first; r <= last; ++r) space.take(r, run.col, 1);
}

// Strings written one after another at the text position (the fit's messages) are
// one line of text: joined, so that a small window cannot pull them apart.
std::vector<ScreenText> joined(const std::vector<ScreenText>& texts) {
  std::vector<ScreenText> out;
  for (const ScreenText& t : texts) {
    if (t.text.empty()) continue;
    if (!out.empty()) {
      ScreenText& prev = out.back();
      if (!t.vertical && !prev.vertical && t.y == prev.y && t.x == prev.x + prev.width() &&
          t.color == prev.color) {
        prev.text += t.text;
        continue;
      }
    }
    out.push_back(t);
  }
  return out;
}

}  // namespace

std::vector<OverlayRun> layout_text_overlay(const std::vector<ScreenText>& texts, const BraillePlace& p) {
  std::vector<OverlayRun> runs;
  for (const ScreenText& t : joined(texts)) runs.push_back(place_text(t, p));
  std::vector<OverlayRun*> horizontal;
  for (OverlayRun& r : runs) {
    if (r.vertical) {
      fit_vertical(r, p.window_rows);
    } else {
      fit_horizontal(r, p);
      horizontal.push_back(&r);
    }
  }
  // Settled in the order of writing: an earlier string keeps its place.
  RowSpace space(p.window_rows);
  for (OverlayRun* r : horizontal) settle(*r, p, space);
  for (OverlayRun& r : runs) {
    if (r.vertical) settle_vertical(r, space);
  }
  std::erase_if(runs, [](const OverlayRun& r) { return r.text.empty(); });
  // Vertical runs are drawn first: what is drawn later wins a shared cell.
  std::stable_partition(runs.begin(), runs.end(), [](const OverlayRun& r) { return r.vertical; });
  return runs;
}

TextOverlay render_text_overlay(const Graphics& g, const BraillePlace& p) {
  TextOverlay out;
  std::vector<PixelBox> hidden;
  hidden.reserve(g.texts().size());
  for (const ScreenText& t : g.texts()) {
    hidden.push_back({t.x, t.y, t.x + t.width() - 1, t.y + t.height() - 1});
  }
  out.cells = render_braille(g, p.cols, p.rows, hidden);
  out.runs = layout_text_overlay(g.texts(), p);
  // The cells a run covers show its characters only.
  auto clear = [&](int col, int row) {
    int c = col - p.left, r = row - p.top;
    if (c >= 0 && c < p.cols && r >= 0 && r < p.rows) out.cells[static_cast<size_t>(r) * p.cols + c] = {};
  };
  for (const OverlayRun& run : out.runs) {
    for (int i = 0; i < length(run); ++i) {
      if (run.vertical) {
        clear(run.col, run.row - i);
      } else {
        clear(run.col + i, run.row);
      }
    }
  }
  return out;
}

}  // namespace zan
