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

/// The screen above the plot: a status area of kStatusLines text rows from row 0 for
/// the fit's messages and results (and the countdown of a hold at the right), then
/// the row of the y title (left) and the key (right), then the plot from kFrameTop.
/// Nothing is written over the plot but the curves.
constexpr int kStatusLines = 4;
constexpr int kTitleRow = 34;
constexpr int kFrameTop = 48;

/// Screen column of world x: largest column - floor(W (x - xmin) / xspan + 0.5), or
/// left + floor(...) when x rises to the right (x_rising). Values off the screen keep
/// their side; a value that is not a number, or a span that is not positive, gives a
/// column far off the screen.
int16_t screen_column(const PlotScale& s, int max_x, double x);
/// Screen row of world y: top + H - floor(H (y - ymin) / yspan + 0.5); with iupac the
/// axis is turned over (top + floor(...)), so that anodic (negative) currents go up.
int16_t screen_row(const PlotScale& s, double y);
/// The same row as a real, however far off the screen, for lines cut at the frame.
double screen_row_unbounded(const PlotScale& s, double y);

/// Column of the x tick for v; for CA the column of xmax - v + xmin, so that time
/// grows to the right while potentials grow to the left.
int16_t x_tick_column(const PlotScale& s, int max_x, double v, bool ca);

/// Most ticks an axis can get; the divisions aimed at are held to 1 .. 50.
constexpr int kMaxTicks = 64;

struct AxisTicks {
  TickStep step;     // world units (mV, s or A) with the decimals of the labels
  int16_t unit = 0;  // y: the power of ten of the labels' unit (-6: uA)
  int count = 0;
  double value[kMaxTicks] = {};  // world value of each tick: mV, s (CA) or A
};

/// The x ticks: every multiple of the step from xmin to xmax, both ends included;
/// for CA the times 0, step, 2 x step, ... up to xmax.
AxisTicks x_ticks(const PlotScale& s, bool ca);
/// The y ticks: every multiple of the step from ymin up to ymax, the step round in
/// the unit of the labels (the SI prefix that puts the larger limit in 1 .. 1000).
AxisTicks y_ticks(const PlotScale& s);

/// Left end of an x label centred on its tick column, moved in where it would be cut
/// by an edge of the screen (the last CA time sits on the right edge).
int x_label_left(double column, int label_width, int max_x);

/// Whether a label over columns left .. left + width - 1 keeps a gap of one
/// character from every label already placed (their left ends and widths).
bool label_fits(int left, int width, const int* lefts, const int* widths, int placed, int gap);

/// The label of an x tick: "%+.Nf" of the potential, "%.Nf" of the CA time, with the
/// step's N decimals.
std::string x_label(double v, const AxisTicks& t, bool ca);
/// The label of a y tick: the current in the labels' unit with the step's decimals;
/// with iupac its sign turned (anodic positive). Never a minus zero.
std::string y_label(double v, const AxisTicks& t, bool iupac);
/// "t (sec)" for CA, "E  (mV)" otherwise.
const char* x_title(bool ca);
/// "I / uA" with the prefix of the labels' unit ("I / A", "I / mA", ..., "I / fA").
std::string y_title(int unit);
/// Left end of the y title, centred over the plot's left edge and kept on the screen.
int y_title_left(int edge, int title_width);

}  // namespace zan
