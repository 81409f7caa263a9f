// The fit command language of the mechanism screen.
#pragma once

#include <cstdint>

namespace zan {

struct App;

/// Runs one command line: 8 ex, 9 sa, 10 selected or r handled, 12 sf, 0..7 a value
/// of that kind set without selection, -1 refused (nothing changed).
int16_t fit_command(App& app, const char* line);

}  // namespace zan
