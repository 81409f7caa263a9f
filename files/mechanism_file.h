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
/// binary data) or 0 without a DAT line. The stream is left at the first byte after
/// the END line. A header that ends before END, an SI that does not round to 1 mV or
/// more, or an SI, PH, ST or NP value its field cannot hold ends the program with
/// wrong_format (the caller's "Wrong ... file [%s]." message) and path, then the line
/// (counted after lines_before lines, the title) and what was expected there; an
/// unknown EXT technique with "Technique unknown:\n\r%s\r\n", then the file, line
/// and the techniques.
char get_header(std::FILE* f, Model& m, int16_t& np_target, const std::string& path,
                const char* wrong_format = "Wrong mechanism file [%s].", long lines_before = 1);

/// Writes the parameter-header lines for the current settings, "EXT" through "END".
void put_header(std::FILE* f, const ExperimentParameters& p);

/// Reads a mechanism file; returns the number of Analysis entries read (read only
/// when the run's mode is the mechanism kind), else 0. A file that cannot be opened
/// ends the program with "Unable to read mechanism file [%s].", any structural fault
/// (title, counts beyond the arrays, species numbers outside the mechanism, a
/// truncated block, more than 18 Analysis entries) with "Wrong mechanism file [%s].".
int16_t get_mechanism(Model& m, const std::string& path);

/// Writes the whole mechanism and settings through a temporary file renamed over the
/// target; a failed write ends the program with "Unable to write [%s]." and leaves
/// the previous file as it was.
void put_mechanism(const Model& m, const std::string& path);

/// The bytes put_mechanism writes, for a file that begins with them (the report).
std::string mechanism_text(const Model& m);

}  // namespace zan
