// Why a value is refused: the rule of the parameter screen or the mechanism screen it
// breaks, in words and units, so that a script learns what to change. The refusal
// itself stays the screen's ("Command Error: SR 0"); the reason follows it.
#pragma once

#include <cstdint>
#include <string>

#include "model/model.h"

namespace zan {

/// The reason a parameter line of the keyword (named name) with the value text, in the
/// screen's units, is refused on the experiment p: "SR must be above 0 V/s".
std::string parameter_refusal(const ExperimentParameters& p, int16_t keyword, const char* name,
                              const std::string& text);

/// The reason a mechanism value of the kind (PK_E ..., E in V) for item (0-based) is
/// refused where the mechanism has `items` of that kind: "Ke must be above 0 cm/s".
std::string mechanism_refusal(int kind, int item, int items, double v);

/// "Command Error: " + what + ": " + reason, or without the reason when it is empty.
std::string command_error(const std::string& what, const std::string& reason);

}  // namespace zan
