// A finished plot as an SVG figure for a paper: vector curves on white, axes with
// round ticks and units (E in V or mV, t in s, I in A with an SI prefix), the
// measured curve as points and the simulation as a line, with a legend; for
// square-wave voltammetry the forward, reverse and net currents.
//
// The file is SVG 1.1 in UTF-8, 640 x 500 user units (px), with a caption line under
// the plot. Potentials run as on the screen, the largest on the left, reduction
// currents up; in the IUPAC orientation potentials rise to the right and anodic
// currents are drawn up. The same figure is written as PNG or PDF through librsvg
// and cairo where the program was built with them.
#pragma once

#include <cstdio>
#include <string>

#include "model/model.h"

namespace zan {

enum class FigureFormat { Svg, Png, Pdf };

struct FigureStyle {
  bool iupac = false;   // potentials rising to the right, anodic currents up
  std::string caption;  // the line under the plot (UTF-8); empty: none
  FigureFormat format = FigureFormat::Svg;
};

/// ".svg", ".png" or ".pdf".
const char* figure_extension(FigureFormat f);
/// Whether figures of this format can be written: SVG always, PNG and PDF where the
/// program was built with librsvg and cairo.
bool figure_format_available(FigureFormat f);

/// The figure of the model's curves: the simulation (NP points of isim, as slope x
/// isim + intcp when a measured curve is loaded) and, in best-fit mode, the measured
/// curve (nexp points of iexp).
std::string svg_figure(const Model& m, const FigureStyle& style = {});

/// Writes the figure to path in the style's format through a temporary file renamed
/// over it; a file that cannot be written is fatal: "Unable to write figure file
/// [%s]."
void put_figure(const Model& m, const std::string& path, const FigureStyle& style = {});

/// The SVG document rendered by librsvg onto a cairo PNG image (at twice its size,
/// for print) or PDF page, written through out; false when it cannot be rendered or
/// written, or the program was built without them.
bool render_figure(const std::string& svg, FigureFormat format, std::FILE* out);

/// One axis of a figure: round ticks (1, 2 or 5 x a power of ten) over lo .. hi.
struct FigureAxis {
  double lo = 0, hi = 1;  // the data range shown, widened to whole ticks
  double step = 1;        // between ticks
  int decimals = 0;       // of the tick labels
};
/// The axis over the values lo .. hi, with about `ticks` ticks; a flat or unusable
/// range gets a width around its value.
FigureAxis figure_axis(double lo, double hi, int ticks);

/// A tick label: the value with the axis's decimals, a true minus sign (U+2212) for
/// negative values and never a minus zero.
std::string figure_label(double v, int decimals);

/// The unit of a current axis for values up to `largest` (A): the SI prefix that
/// puts it in 1 .. 1000, as the power of ten (0, -3, ..., -15) and its symbol ("A",
/// "mA", "\u00B5A", "nA", "pA", "fA").
struct CurrentUnit {
  int exponent = 0;
  const char* symbol = "A";
};
CurrentUnit current_unit(double largest);

}  // namespace zan
