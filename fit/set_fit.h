// The global fit of a series: one vertex of the simplex scored over every curve of a
// fit set, each simulated with its own experiment, in parallel threads. Each curve's
// simulation is independent of the others and the mean is summed in the order of the
// set, so the result is the same bit for bit on any number of threads.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "fit/fit_result.h"
#include "model/fit_set.h"
#include "model/model.h"

namespace zan {

struct App;

/// The mean of the curves' fit errors for row v of m's simplex. The mechanism is m's,
/// with the row written in as apply_vertex does; everything else is each curve's own.
/// Every curve's isim, epot, scale and err then hold its simulation of the row, and
/// the curves' errors are kept in set.history. A row that cannot be simulated (see
/// impossible_column) returns kImpossibleFitError and changes nothing. A fatal error
/// of any curve's simulation is raised in the calling thread.
double set_fit_error(const Model& m, FitSet& set, int v);

/// single_fit of a global fit: set_fit_error, then the shown curve copied into the
/// model's records (par, curves, scale) and its simulation drawn in colour 62.
double set_fit(App& app, FitSet& set, int v);

/// The whole global fit of the set without a question, as run_fit: m's selection and
/// starting simplex, each curve's own experiment. app.fit_set points to the set while
/// it runs. The result names each curve with its error and line.
FitResult run_set_fit(App& app, FitSet& set, int limit, std::FILE* log);

/// Each curve's file, error and scale-and-offset line from its last simulation (at
/// the end of a fit, that of the best vertex).
std::vector<CurveResult> set_curve_results(const FitSet& set);

/// Copies the shown curve's experiment, curves and scale into the model, for the plots.
void show_set_curve(Model& m, const FitSet& set);

/// Why the global fit cannot start, or an empty string: the checks of fit_refusal,
/// each curve's against its own programme and ranges, named with its number and file
/// on a line of its own; no parameter selected is refused too.
std::string set_refusal(const Model& m, const FitSet& set);

}  // namespace zan
