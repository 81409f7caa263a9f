// Plots on the graphics screen: the scale, the world-to-screen mapping, the frame, and
// the curves. World coordinates are potential (mV) or time (s, CA) across and current
// (A) up; the largest potential is at the left edge.
#pragma once

#include <cstdint>

#include "model/curves.h"
#include "model/experiment.h"

namespace zan {

class Graphics;

/// The colours curves and markers are drawn in, as numbers the platform takes (the
/// 16-colour screen uses their low four bits). A curve's colour also says how its
/// values are placed: PLOT_MEASURED fits the y range to them and draws them as they
/// are; every other colour keeps the y range and draws slope x value + intcp.
enum PlotColor : int {
  PLOT_MEASURED = 58,    // light green: the experimental curve, a finished simulation
  PLOT_LIVE = 59,        // light cyan: the points drawn while a simulation runs
  PLOT_HIGH_LIMIT = 61,  // light magenta: the range editor's high limit
  PLOT_SIMULATED = 62,   // yellow: a simulated curve over an experimental one
  PLOT_LOW_LIMIT = 62,   // yellow: the range editor's low limit
  PLOT_CURSOR = 63,      // white: the range editor's cursor; the countdown's blanking
};

/// The plot ranges between plots.
struct PlotScale {
  float xmin = -1000, xmax = 1000;    // mV, or s for CA
  float ymin = -1e-6f, ymax = 1e-6f;  // A
  float xspan = 2000, yspan = 2e-6f;  // recomputed by draw_frame
  int16_t nx = 8;                     // x divisions aimed at by the tick step
  int16_t ny = 5;                     // y divisions
  int16_t width = 0;                  // plot width, pixels (set by draw_frame)
  int16_t height = 0;                 // plot height, pixels
  int16_t left = 0;                   // left margin, pixels
  int16_t top = 0;                    // first row of the plot, below the status area (set by draw_frame)
  bool iupac = false;                 // the IUPAC orientation: potentials rising to the right, anodic
                                      // (negative) currents up
  bool x_rising = false;              // set by draw_frame: x grows to the right (iupac, potentials)
};

/// Everything a plot reads and draws on.
struct PlotContext {
  Graphics* gfx = nullptr;
  PlotScale* scale = nullptr;
  const ExperimentParameters* par = nullptr;  // technique and programme
  const CurveBuffers* curves = nullptr;       // epot, isim
  const LinearScale* lin = nullptr;           // slope and intcp of simulated currents
};

/// A plot of a model's records on gfx with the ranges of scale.
inline PlotContext make_plot_context(Graphics& gfx, PlotScale& scale, const ExperimentParameters& par,
                                     const CurveBuffers& curves, const LinearScale& lin) {
  PlotContext pc;
  pc.gfx = &gfx;
  pc.scale = &scale;
  pc.par = &par;
  pc.curves = &curves;
  pc.lin = &lin;
  return pc;
}

/// Starts graphics, sets the initial ranges and draws the first frame; a start-up
/// error is fatal ("Graphics error: %s.").
void init_graphics(PlotContext& pc);

int16_t x_to_screen(const PlotContext& pc, float x);
int16_t y_to_screen(const PlotContext& pc, float y);

/// Recomputes spans and ticks, clears the screen and draws frame, ticks and titles.
/// A range that cannot be drawn (flat, reversed, not a number) is first given a
/// usable width: settle_range in plot/frame_layout.h.
void draw_frame(PlotContext& pc);

/// Sets the x range from the programme; with colour 58 fits the y range to the values
/// and redraws the frame; then draws n points (n = 0 only sets the x range). Colours
/// other than 58 draw slope x value + intcp. SWV pairs are drawn as three lines in the
/// colours of swv_colours. A curve of colour 62 (simulated over measured) and an SWV
/// curve of colour 58 write their key in the row above the plot.
void plot_curve(PlotContext& pc, int16_t n, const float* values, int color);

/// The colours of the three square-wave currents of a curve drawn in color: net
/// (forward - reverse) in the curve's own colour, forward and reverse in red and
/// blue, light for colour 58 and dark for a simulated curve drawn over it.
struct SwvColours {
  int forward = 12, reverse = 9, net = 10;
};
SwvColours swv_colours(int color);

/// Draws the newest of the n stored points of isim (for SWV the newest pair), or
/// widens the y range and redraws all n points when it falls outside.
void plot_new_point(PlotContext& pc, int16_t n, int color);

}  // namespace zan
