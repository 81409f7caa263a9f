// The interactive set-up: the mechanism screen with its fit commands, then the
// parameter screen with its parameter lines, left with RUN.
#pragma once

#include <cstdint>
#include <string>

#include "setup/setup_result.h"

namespace zan {

struct App;
class Console;

/// Runs both screens; returns SETUP_EXIT when the mechanism screen was left with
/// "ex", SETUP_SAVE with "sa". name is the mechanism file written on leaving when that was asked for.
int16_t edit_setup(App& app, std::string& name);

/// A blinking warning with its one text argument; waits for a key and returns it.
int warn_key(Console& con, const char* format, const char* arg);

}  // namespace zan
