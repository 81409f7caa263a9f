// Best-fit files (".fit"): the title line "/* Best-fitting */" CR LF and one block of
// 19780 bytes holding what a fit needs beyond the mechanism file: the experimental
// currents, the optimisation list, the simplex, the ranges and the scaling flag.
// Integers are 16-bit signed, reals IEEE-754, all little-endian, no gaps.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "model/model.h"

namespace zan {

constexpr size_t kFitStateBytes = 19780;

/// Writes the best-fit file; fatal "Unable to write fitfile [%s]." on failure.
void put_fit(const Model& m, const std::string& path);

/// Reads a best-fit file and replaces the fit state; a short file or counts past the
/// arrays are refused with "Wrong source fit-file [%s]." followed by where (line 1, or
/// the byte) and what was expected there, and nothing is changed.
void get_fit(Model& m, const std::string& path);

/// The block of a model's fit state, kFitStateBytes long, laid out as above.
std::vector<unsigned char> encode_fit_state(const Model& m);

/// Where a fit state is refused: the byte offset in the state and what was expected.
struct FitStateFault {
  size_t offset = 0;
  std::string expected;
};

/// Checks a block's counts and indexes (parameters at most 20, ranges at most 10 and
/// inside the curve, nexp at most 4000, vertex indexes below 21) and stores it in the
/// model; false, with nothing changed and fault (when given) saying where and what
/// was expected, when one does not hold.
bool decode_fit_state(const std::vector<unsigned char>& b, Model& m, FitStateFault* fault = nullptr);

}  // namespace zan
