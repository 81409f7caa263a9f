// Analysis mode: a grid of simulations over the values of the Analysis entries,
// nested like an odometer (the first entry varies fastest). Each simulation is saved
// as l0000001.sim, l0000002.sim, ... and tabulated with its peak data in "logout".
#pragma once

#include <cstdint>

namespace zan {

struct App;
struct Model;

/// Runs the whole grid of the first count Analysis entries and writes the report.
void Do_Analysis(App& app, int count);

/// Applies the current value of entry k to the model, then brings ST in line with
/// the technique.
void apply_analysis_entry(Model& m, int k);

}  // namespace zan
