// The simplex best fit: a Nelder-Mead search over the selected parameters with the
// shape score of single_fit as its objective, fixed coefficients, a per-parameter
// convergence test, a cycle limit, Esc to stop and an optional log.
#pragma once

#include <cstdint>
#include <cstdio>

#include "fit/fit_result.h"
#include "model/model.h"

namespace zan {

struct App;
struct FitSet;
class StartOffers;

/// Asks for the log and the cycle limit, evaluates the starting simplex and runs the
/// cycles. Leaves the best vertex simulated in the curve buffers and shows the result
/// (show_fit_result) before it returns.
void best_fit(App& app);

/// The whole fit without a question: evaluates the starting simplex (rows 0 to count,
/// as built by build_starting_simplex or resumed) and runs the cycles; limit 0 means
/// none; log may be nullptr. Draws on the graphics screen as it goes. With
/// app.fit_set set it is the global fit of that set (see run_set_fit); with
/// app.fit_starts above 1, several simplexes from spread starts (run_starts). Returns
/// the result with the simulations it ran, the intervals and the verdicts.
FitResult run_fit(App& app, int limit, std::FILE* log);

/// run_fit without its end: the starting simplex and the cycles, nothing more. A
/// start of several may take its simulations from rows simulated ahead (offers).
FitResult run_search(App& app, int limit, std::FILE* log, StartOffers* offers = nullptr);

/// The end of every fit at the best vertex of the model's simplex: the intervals, the
/// starts that reached the same minimum, the verdicts, each written to the log.
void finish_fit(App& app, FitResult& result, std::FILE* log);

/// The cycle loop; limit 0 means none; log may be nullptr. A simplex that meets its
/// tolerances is rebuilt around its best vertex with the starting steps (noted on the
/// screen and in the log), and the fit ends when a rebuilt simplex converges on the
/// vertex it was rebuilt around. Returns the result at the best vertex, with its
/// ending message and cycles (simulations are counted by the caller). offers as for
/// run_search.
FitResult run_simplex(App& app, int limit, std::FILE* log, StartOffers* offers = nullptr);

/// True when two values of a parameter of the kind agree within its tolerance, b
/// judged relative to a for the relative kinds.
bool within_tolerance(int kind, double a, double b);

/// True when every pair of vertices lies within each parameter's tolerance:
/// 1 mV for E, 1 for n, 0.01 for alpha, 1 % for the others; never while a vertex
/// holds a value that cannot be simulated.
bool simplex_converged(const OptimizeList& opt, const Simplex& s);

/// Appends the table of the best vertex for cycle c to the log; in a global fit (set
/// given) followed by the error of each curve at that vertex.
void write_fit_table(const Model& m, int c, std::FILE* log, const FitSet* set = nullptr);

}  // namespace zan
