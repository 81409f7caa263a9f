// Analysis mode: a grid of simulations over the values of the Analysis entries,
// nested like an odometer (the first entry varies fastest). Each simulation is saved
// as l0000001.sim, l0000002.sim, ... and tabulated with its peak data in "logout".
//
// Row n of the report (counted from 1 in the order the rows are written) belongs to
// the file number n: a combination that is not simulated keeps its number, writes no
// file and says why in its row (" not simulated: ...").
#pragma once

#include <cstdint>
#include <string>

namespace zan {

struct App;
struct Model;
struct AnalysisEntry;

class CheckedStream;

/// How a grid is run; the defaults are those of a plain analysis run.
struct GridOptions {
  int jobs = 0;                // worker threads; 0: every core the process may use
  uint64_t max_runs = 100000;  // a larger grid is refused before anything runs
  bool write_curves = true;    // false: the report alone, no l%07d.sim files
  int shard = 0;               // with shards > 0: run shard `shard` of `shards`
  int shards = 0;              // 0: the whole grid, reported in "logout"
  uint64_t digest = 0;         // of the mechanism file, recorded by a shard
  bool merge = false;          // write "logout" from the shards' partial reports
};

/// How a grid that ran to its end ended: every row of the grid, or fewer because a
/// key cut a series short.
enum class GridEnd { Complete, CutByKey };

/// Runs the grid of the first count Analysis entries (or one shard of it) and writes
/// the report (or the shard's partial report). A report that cannot be written
/// completely ends the program with "Unable to write [logout]." and the exit status
/// kExitUnwritten.
GridEnd do_analysis(App& app, int count, const GridOptions& options = {});

/// The number of rows of the grid of the first count entries; an entry that
/// addresses nothing, a series that never ends or a grid of more than max_runs rows
/// is refused through fatal_error.
uint64_t checked_grid_rows(const Model& m, int count, uint64_t max_runs);

/// Begins a report as every analysis does: the bytes of the model's mechanism file,
/// then the Analysis section and the two header lines; the rows follow.
void start_report(const Model& m, int count, CheckedStream& report);

/// Applies the current value of entry k to the model, then brings ST in line with
/// the technique.
void apply_analysis_entry(Model& m, int k);

/// Why the combination now applied to the model (entries 0..count-1, NP counted) is
/// not simulated: a value outside the range the parameter screen and the fit
/// commands accept for its parameter, or a point count the curve cannot hold.
/// Empty when it is simulated.
std::string combination_fault(const Model& m, int count);

/// Whether the entry's item addresses an existing couple, reaction or species.
bool analysis_item_valid(const Model& m, const AnalysisEntry& a);

}  // namespace zan
