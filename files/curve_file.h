// Simulation files (".sim": header and binary blocks) and ASCII curve files (".prn").
#pragma once

#include <string>

#include "model/model.h"

namespace zan {

/// Writes the simulated curve: a simulation file when the text from the first "." of
/// the name is exactly ".sim", an ASCII curve file otherwise.
void put_curve(Model& m, const std::string& path);

/// Reads a simulation file into the settings and the experimental curve.
void get_sim(Model& m, const std::string& path);

/// Reads an ASCII curve file into the experimental curve.
void get_ascii(Model& m, const std::string& path);

}  // namespace zan
