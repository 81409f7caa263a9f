// The main flow: start-up, loading by kind, the three modes, the save prompts, the end.
#pragma once

#include <string>

#include "analysis/analysis.h"

namespace zan {

struct App;

/// Runs the program on a start-up name (have_name false: ask for it); an analysis
/// grid runs with the grid options. Returns the exit status; fatal errors arrive as
/// FatalError.
int main_flow(App& app, bool have_name, std::string startup_name, const GridOptions& grid = {});

/// Loads the companion files of an experimental-data start-up file: the best-fit file
/// if one is offered and taken, then the mechanism. Returns 1 when a best-fit file
/// was loaded.
int load_companion(App& app, std::string& mechanism_name);

/// The closing notice printed at a normal end.
extern const char* const ClosingNotice;

}  // namespace zan
