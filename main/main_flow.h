// The main flow: start-up, the three modes, the end (loading by kind is
// main/load_startup.h, the save questions after a run main/save_prompts.h).
#pragma once

#include <string>

#include "analysis/analysis.h"
#include "import/import_curve.h"
#include "model/model.h"

namespace zan {

struct App;

/// Runs the program on a start-up name (have_name false: ask for it); an analysis
/// grid runs with the grid options, an instrument export given at start-up is
/// imported with the import options (its cycle and sign). With fit_set (a fit-set
/// file) the program runs the global fit of its curves instead, the grid's jobs as the
/// curves' threads. Returns the exit status; fatal errors arrive as FatalError.
int main_flow(App& app, bool have_name, std::string startup_name, const GridOptions& grid = {},
              const ImportOptions& import_options = ImportOptions(), const std::string& fit_set = {});

/// The closing notice printed at a normal end.
extern const char* const ClosingNotice;

}  // namespace zan
