// The fit command language of the mechanism screen.
#pragma once

#include <cstdint>

#include "setup/setup_result.h"

namespace zan {

struct App;
struct Model;

/// Runs one command line and returns what it did (SetupResult, or 0..7: a value of
/// that kind set without selection).
int16_t fit_command(App& app, const char* line);

/// Sets one value of the mechanism as the fit commands do, by the rules of its
/// ParamKind: E in volts (-30 to 30, stored as whole mV), Ke above 0, alpha between 0
/// and 1, n from 1, Kf, Kb and conc from 0, D above 0 as a 32-bit real. item is the
/// zero-based couple, reaction or species. False (nothing changed) when the item does
/// not exist or the rule refuses the value. The optimisation list is not touched.
bool set_mechanism_value(Model& m, int kind, int item, double v);

}  // namespace zan
