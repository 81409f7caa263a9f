// M270 data files (data format of the Model 270 software): a title line beginning
// "PN  Model", the parameter header up to "END", one byte, then the data as two binary
// blocks of little-endian float32 (currents in A, potentials in V) or as text rows
// "current potential time".
#pragma once

#include <string>

#include "model/model.h"

namespace zan {

/// Reads the settings and the measured curve, then aligns the potential programme on
/// the first measured potential and checks its vertices and final potential.
void get_m270(Model& m, const std::string& path);

}  // namespace zan
