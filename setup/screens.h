// The two screens of the interactive set-up, drawn and run by edit_setup.
#pragma once

#include <cstdint>
#include <string>

#include "model/experiment.h"

namespace zan {

struct App;

/// Draws the mechanism screen with the file name, ending after the command prompt.
void draw_mechanism_screen(App& app, const std::string& name);

/// Reads fit commands until "ex" (8) or "sa" (9) and returns that result; "sa" with
/// an empty name asks for one.
int16_t mechanism_screen(App& app, std::string& name);

/// The commands CV, SWV, CA and SDC of the parameter screen: the technique, with the
/// fixed acquisition (AM 4) of every technique but CV; a switch to CA sets one cycle
/// and, when no step is set, a step 1 mV above IP held for 1 s.
void select_technique(ExperimentParameters& p, Technique t);

/// Draws the parameter screen of the current technique, ending at the command prompt.
/// Recomputes ST or SR (derive_settings), NI and NP as it goes.
void draw_parameter_screen(App& app);

/// Reads parameter commands until RUN with a point count that fits.
void parameter_screen(App& app);

}  // namespace zan
