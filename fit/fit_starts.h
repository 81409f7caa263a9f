// Several starts of one fit. A simplex finds the minimum nearest its start, and a
// curve's misfit often has more than one: the fit runs N simplexes from starts spread
// around the one typed (E within +-0.2 V, rate constants, Ke and D within a decade
// either way in log space, alpha within +-0.3, concentrations within a factor 2), each
// on a thread of its own, and keeps the best. Each start is a whole fit of its own
// records, and a row another thread simulated for it is used only when it is the
// start's own to the bit, so the answer is the same for any number of threads.
#pragma once

#include <cstdio>
#include <vector>

#include "fit/fit_result.h"
#include "model/model.h"

namespace zan {

struct App;

/// Most starts of one fit.
constexpr int MAX_FIT_STARTS = 64;

/// The starting values of start k (0-based) of a selection from the values typed
/// (row 0, count of them): start 0 is row 0 itself, the others spread around it by
/// a Halton sequence, one base per parameter.
std::vector<double> start_values(const OptimizeList& opt, const double* row0, int k);

/// The fit of app.model (and app.fit_set) from app.fit_starts starts: start 0 on the
/// program's own screen, the others on up to app.fit_threads threads (0: one per
/// start, as far as the usable cores go) at the same time. A thread with no start
/// left to run simulates the rows the running starts offer (vertex_offers.h). The best
/// start's simplex becomes the model's, its log (kept apart while the starts run)
/// goes to log, and finish_fit ends the fit.
FitResult run_starts(App& app, int limit, std::FILE* log);

/// How many starts' best vertices lie within the intervals of the best (a side left
/// open by the curve bounds nothing); sets r.same_minimum.
void count_same_minimum(FitResult& r);

/// With more than one start, the line that says which was kept and how many reached
/// the same minimum: "Starts: 4, best from start 2; 3 reached its minimum
/// (within its 95 % intervals)".
std::string starts_text(const FitResult& r);

/// Appends starts_text to the log (nothing for a fit of one start).
void write_starts(const FitResult& r, std::FILE* log);

}  // namespace zan
