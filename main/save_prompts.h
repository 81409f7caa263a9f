// The save questions of both modes after a run.
#pragma once

#include <string>

namespace zan {

struct App;

/// Asks whether and where to save the curve (simulation or ASCII file; the name from
/// companion, which a plain simulation's save renames to the kind chosen, or typed),
/// then writes the finished plot as a figure with --figures, named after the curve
/// file. measured: the file of the curve just fitted, which a Y never overwrites
/// unasked ("-fit" is proposed beside it).
void save_curve_and_figure(App& app, std::string& companion, const std::string& measured = {});

}  // namespace zan
