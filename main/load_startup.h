// Loading what the start-up name names, by its kind.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "import/import_curve.h"
#include "model/model.h"

namespace zan {

struct App;

/// What the start-up name's kind loads: the mechanism typed at the keyboard or read,
/// or the experimental curve with its companion mechanism (and fit state).
struct Loaded {
  bool analysis_entries = false;  // a mechanism with an Analysis section: run it
  int16_t entries = 0;
  bool fit_state_loaded = true;  // false: the companion was declined or missing
};

/// Loads by the kind in app.model.mode: the mechanism, or the measured curve with the
/// companions offered first (companion: the mechanism file's name, which the offers
/// may change). An instrument export is imported with the import options.
Loaded load_by_kind(App& app, const std::string& startup_name, std::string& companion,
                    const ImportOptions& import_options);

/// Reads the start-up data file into a model, as its loader will.
using DataCheck = std::function<void(Model&)>;

/// Loads the companion files of an experimental-data start-up file: the best-fit file
/// if one is offered and taken, then the mechanism. When neither is loaded, check (if
/// given) reads the data file into a scratch model before the mechanism is typed.
/// True when a best-fit file was loaded.
bool load_companion(App& app, std::string& mechanism_name, const DataCheck& check = DataCheck());

}  // namespace zan
