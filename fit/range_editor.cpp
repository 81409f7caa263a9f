/*
 * Runs a modal key loop that edits the model's optimisation ranges in place, so each change takes
 * effect at once and Esc does not undo it. Range, cursor and markers are tied together: the
 * markers are drawn, a key is awaited, and the same markers are drawn again to erase them before
 * the key may change anything. The text screen with the help comes first, and graphics mode is
 * entered only when there is a curve.
 */
#include "fit/range_editor.h"

#include <cctype>

#include "app/app.h"
#include "plot/plot.h"

namespace zan {

namespace {

const char kHelp[] =
    "The following commands are available:\r\n\n"
    "\xFE <\xC4 and \xC4>      move of 1 point.\r\n"
    "\xFE Ctrl <\xC4 and \xC4> move of 10 points.\r\n"
    "\xFE L              set the lo-limit range.\r\n"
    "\xFE H              set the hi-limit range.\r\n"
    "\xFE Ins            Add another range.\r\n"
    "\xFE Canc           Delete current range.\r\n"
    "\xFE Alt n          change the selected range (n=1-9,0).\r\n"
    "\xFE Esc            exit from graphics.\r\n\n\n"
    "Lo-limit is YELLOW, Hi-limit is MAGENTA, cursor is WHITE.\r\n"
    "You cannot set lo-limit higher than hi-limit.\r\n\n\n"
    " <press a key to continue>";

void bell(Console& con) { con.put_text("\a"); }

// Equal limits pass; only a low limit above the high one counts as inverted.
bool ranges_ordered(const FitRange& f) {
  for (int k = 0; k < f.nranges && k < MAX_RANGES; ++k) {
    if (f.lo[k] > f.hi[k]) return false;
  }
  return true;
}

// Moves the cursor by delta points, wrapping as the keys do: below 0 goes to the last
// point, past the end wraps modulo the count.
int move_cursor(int n, int delta, int nexp) {
  // With 100 points, 95 + 10 lands on 5, while 3 - 10 lands on 99 whatever the overshoot. nexp
  // must be above 0 for the modulo.
  int m = n + delta;
  if (m < 0) return nexp - 1;
  return m % nexp;
}

}  // namespace

void add_range(FitRange& f, int16_t nexp, int r, Console& con) {
  // r equal to nranges is allowed and appends.
  if (f.nranges >= MAX_RANGES || r < 0 || r > f.nranges) {
    bell(con);
    return;
  }
  // Runs from the top down, so that each range is copied before its slot is overwritten.
  for (int k = f.nranges; k > r; --k) {
    f.lo[k] = f.lo[k - 1];
    f.hi[k] = f.hi[k - 1];
  }
  ++f.nranges;
  f.lo[r] = 0;
  f.hi[r] = nexp;
}

void delete_range(FitRange& f, int& r) {
  if (f.nranges > 0) --f.nranges;
  // The count is already lowered: deleting r = 1 of three ranges copies slot 2 into slot 1.
  // Deleting the last one copies nothing.
  for (int j = r; j < f.nranges && j + 1 < MAX_RANGES; ++j) {
    f.lo[j] = f.lo[j + 1];
    f.hi[j] = f.hi[j + 1];
  }
  r = 0;
}

void draw_range_markers(App& app, int r, int n) {
  PlotContext pc = app.plot_context();
  const CurveBuffers& c = app.model.curves;
  const int last = c.nexp - 1;
  // A range's high limit may be nexp, one past the curve: its marker stands on the
  // last point. Every marker index is kept inside the curve.
  auto marker = [&](int index, int color) {
    if (index > last) index = last;
    if (index < 0) index = 0;
    const int x = x_to_screen(pc, c.epot[index]);
    const int y = y_to_screen(pc, c.iexp[index]);
    app.gfx.set_color(color);
    app.gfx.line(x, y - 10, x, y + 10);
  };
  marker(app.model.ranges.lo[r], PLOT_LOW_LIMIT);
  marker(app.model.ranges.hi[r], PLOT_HIGH_LIMIT);
  marker(n, PLOT_CURSOR);
}

void edit_range(App& app, int r) {
  Console& con = app.con;
  FitRange& f = app.model.ranges;
  const int16_t nexp = app.model.curves.nexp;
  if (r < 0 || r >= MAX_RANGES) r = 0;
  con.clear_screen();
  con.print("You are modifying the optimization range No. %2d [lo:%4d, hi:%4d].\r\n\n\n", r + 1, f.lo[r], f.hi[r]);
  con.put_text(kHelp);
  con.wait_key();
  // Leaves while still in text mode, and keeps a zero count away from move_cursor.
  if (nexp <= 0) return;  // no curve to move over

  app.gfx.enter();
  PlotContext pc = app.plot_context();
  plot_curve(pc, nexp, app.model.curves.iexp, PLOT_MEASURED);
  int n = f.lo[r];
  if (n < 0 || n >= nexp) n = 0;
  // Set only after the curve is plotted, so that just the markers are drawn in exclusive-or.
  app.gfx.set_write_mode(WriteMode::Xor);
  int key;
  do {
    draw_range_markers(app, r, n);
    key = std::toupper(con.read_key());
    // A first read of 0 announces an extended key, whose code comes with a second read.
    int code = key == 0 ? con.read_key() : -1;
    // Must come before the key is handled: with r, n or a limit changed, the lines would fall
    // elsewhere and the old ones would stay on the screen.
    draw_range_markers(app, r, n);
    if (key != 0) {
      if (key == 'H') {
        f.hi[r] = static_cast<int16_t>(n);
      } else if (key == 'L') {
        f.lo[r] = static_cast<int16_t>(n);
      } else {
        // Replacing the key makes the loop condition fail to see Esc, and the next line then rings
        // the bell.
        if (!ranges_ordered(f)) key = -1;  // Esc does not leave while a range is inverted
        if (key != kEsc) bell(con);
      }
      // In a do-while loop this jumps to the condition, so Esc is tested there.
      continue;
    }
    switch (code) {
      case 75: n = move_cursor(n, -1, nexp); break;
      case 77: n = move_cursor(n, 1, nexp); break;
      case 115: n = move_cursor(n, -10, nexp); break;
      case 116: n = move_cursor(n, 10, nexp); break;
      case 82:
        // The new range takes position r and so becomes the current one.
        add_range(f, nexp, r, con);
        n = 0;
        break;
      case 83:
        delete_range(f, r);
        n = 0;
        break;
      default:
        // Codes 120 to 129 select slots 0 to 9, so 122 picks the third range if there are at least
        // three; otherwise the bell rings.
        if (code >= 120 && code <= 129 && code - 120 < f.nranges) {
          r = code - 120;
          n = f.lo[r] >= 0 && f.lo[r] < nexp ? f.lo[r] : 0;
        } else {
          bell(con);
        }
        break;
    }
  } while (key != kEsc);
  // Restores plain drawing, so that later plots are not combined with what is on the screen.
  app.gfx.set_write_mode(WriteMode::Copy);
  app.gfx.leave();
}

}  // namespace zan
