// The parts of the plot frame that are pure arithmetic: the usable ranges, the
// world-to-screen mapping, the tick values and the texts of labels and titles.
// draw_frame draws what these compute; the tests check them without a screen.
#pragma once

#include <cstdint>
#include <string>

#include "plot/plot.h"
#include "plot/tick_step.h"

namespace zan {

/// Half the span a flat range is widened to: a potential range with IP equal to FP
/// and no vertex, a CA time range, a current range.
constexpr float kFlatPotentialHalfSpan = 50.0f;  // mV
constexpr float kFlatTimeHalfSpan = 0.1f;        // s
constexpr float kFlatCurrentHalfSpan = 1e-9f;    // A

/// Makes lo .. hi a range the mapping and the tick step can work with: a flat range
/// (lo == hi) becomes value -/+ half; a range that is reversed, not a number, or
/// whose span does not fit a 32-bit real becomes -half .. +half. A usable range is
/// left as it is. Returns true when it changed the range.
bool settle_range(float& lo, float& hi, float half);

/// settle_range on both axes of the scale; CA measures x in seconds.
void settle_ranges(PlotScale& s, bool ca);

/// Screen column of world x: largest column - floor(W (x - xmin) / xspan + 0.5).
/// Values off the screen keep their side; a value that is not a number, or a span
/// that is not positive, gives a column far off the screen.
int16_t screen_column(const PlotScale& s, int max_x, double x);
/// Screen row of world y: H - floor(H (y - ymin) / yspan + 0.5).
int16_t screen_row(const PlotScale& s, double y);

/// Column of the x tick for v; for CA the column of xmax - v + xmin, so that time
/// grows to the right while potentials grow to the left.
int16_t x_tick_column(const PlotScale& s, int max_x, double v, bool ca);

/// Most ticks an axis can get; the divisions aimed at are held to 1 .. 50.
constexpr int kMaxTicks = 64;

struct AxisTicks {
  TickStep step;
  int count = 0;
  double value[kMaxTicks] = {};  // world value of each tick: mV, s (CA) or A
};

/// The x ticks: for potentials every multiple of the step above xmin up to xmax;
/// for CA the times 0, step, 2 x step, ... up to xmax.
AxisTicks x_ticks(const PlotScale& s, bool ca);
/// The y ticks: every multiple of the step from ymin up to ymax.
AxisTicks y_ticks(const PlotScale& s);

/// Left end of an x label centred on its tick column, moved in where it would be cut
/// by an edge of the screen (the last CA time sits on the right edge).
int x_label_left(double column, int label_width, int max_x);

/// The column of the vertical y title: 9, or further left where the y labels reach
/// closer than its height and a gap of kTitleGap pixels (labels of six characters);
/// never left of column 0. labels_left: the left end of the widest y label.
constexpr int kYTitleColumn = 9;
constexpr int kTitleGap = 2;
int y_title_column(int labels_left, int char_height);

/// The label of an x tick: "%+4.0f" of the potential, "%4.3f" of the CA time.
std::string x_label(double v, bool ca);
/// The label of a y tick: "%+3.2f" of the current in units of 10^exponent. A label
/// that would read as minus zero is written "+0.00" (and "  +0", "0.000" on x).
std::string y_label(double v, int exponent);
/// "t (sec)" for CA, "E  (mV)" otherwise.
const char* x_title(bool ca);
/// "I x 10%+2d (A)" with the exponent of the y labels.
std::string y_title(int exponent);

}  // namespace zan
