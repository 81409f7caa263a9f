// Fit-set files: the series of measured curves of a global fit, and the best-fit file
// that resumes one.
//
// Fit-set file (text, any line end): one measured curve per line,
//   FILE [; PART]...
// FILE is the curve file (".sim", ".prn", any other extension M270), named relative to
// the folder of the set file. Each PART changes the curve's experiment after its file
// was read:
//   KEYWORD VALUE   a parameter line as typed on the parameter screen (SR 0.05, SI 1,
//                   TE 37, ...), through the same parser;
//   conc N VALUE    the initial concentration of species N, mM;
//   range LO HI     an optimisation range of points LO <= j < HI; without one the whole
//                   curve is the range.
// Blank lines and lines starting with "#" are skipped. Words are compared without
// regard to case. At most MAX_SET_CURVES curves.
//
// Best-fit file of a set, binary, all integers 16-bit signed little-endian:
//   "/* Best-fitting-set */" CR LF
//   the 19780-byte block of a single fit (fit_file.h), with the first curve's
//     point count, currents and ranges
//   the number of curves m
//   m records of 44 bytes, one per curve in the order of the set: nexp, nranges,
//     lo[10], hi[10]
#pragma once

#include <string>

#include "model/fit_set.h"
#include "model/model.h"

namespace zan {

/// Reads a fit-set file and every curve it names; each curve starts from base (the
/// mechanism file's experiment and concentrations), then takes its file, then its
/// parts. Fatal: "Unable to read fit-set file [%s]." and "Wrong fit-set file [%s]."
/// with the path and the line number; a curve file's own reader messages.
void get_fit_set(const Model& base, const std::string& path, FitSet& set);

/// Writes the best-fit file of a set: m's fit state with the set's curves.
void put_set_fit(const Model& m, const FitSet& set, const std::string& path);

/// Reads the best-fit file of a set into m's fit state and the ranges of the set's
/// curves. A file of another set (curve count or point counts that differ), a cut or
/// damaged one, is refused as "Wrong source fit-file [%s]." followed by where (line 1
/// for the title, else the byte from the file's start) and what was expected there;
/// nothing is changed.
void get_set_fit(Model& m, FitSet& set, const std::string& path);

}  // namespace zan
