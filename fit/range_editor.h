// The optimisation-range editor: a cursor moves over the plotted experimental curve;
// L and H copy it into the low or high limit of the current range, Ins and Del add and
// remove ranges, Alt with a digit selects another range, Esc leaves.
#pragma once

#include "model/curves.h"

namespace zan {

struct App;
class Console;

/// Runs the editor on range r (0-based, below nranges) until Esc; returns in text mode.
void edit_range(App& app, int r);

/// Inserts a whole-curve range (lo 0, hi nexp) at position r; with ten ranges already
/// it rings the bell and changes nothing.
void add_range(FitRange& ranges, int16_t nexp, int r, Console& con);

/// Removes range r and sets r to 0.
void delete_range(FitRange& ranges, int& r);

/// Draws the low, high and cursor markers in exclusive-or mode; a second identical
/// call erases them.
void draw_range_markers(App& app, int r, int n);

}  // namespace zan
