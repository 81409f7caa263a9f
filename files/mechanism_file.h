// Mechanism files (".mec") and the parameter header shared by every key/value file:
// key lines up to "END", CR LF line ends, code-page-437 bytes kept as they are.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "model/model.h"

namespace zan {

/// Reads parameter-header lines through "END" into the settings; the NP value goes
/// to np_target. Returns the upper-cased first letter of the DAT value ('B' for
/// binary data) or 0 without a DAT line. path names the file in error messages.
char get_header(std::FILE* f, Model& m, int16_t& np_target, const std::string& path);

/// Writes the parameter-header lines for the current settings, "EXT" through "END".
void put_header(std::FILE* f, const Model& m);

/// Reads a mechanism file; returns the number of Analysis entries read (read only
/// when the run's mode is the mechanism kind), else 0.
int16_t get_mechanism(Model& m, const std::string& path);

/// Writes the whole mechanism and settings.
void put_mechanism(const Model& m, const std::string& path);

}  // namespace zan
