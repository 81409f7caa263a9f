// An instrument-export target: the fuzzed bytes decoded as the importer decodes a file,
// read by one reader (or, with no reader given, by the format the content shows), the
// experiment inferred and the current resampled. Each input either imports within the
// model's arrays (finite currents, at most MAX_POINTS points) or is refused through
// fatal_error; anything else is a finding.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/fatal_error.h"
#include "base/limits.h"
#include "import/import_curve.h"
#include "import/read_measured.h"
#include "import/readers.h"
#include "import/text_lines.h"

namespace zan::fuzz {

inline void check_import(const MeasuredCurve& curve) {
  const ImportedCurve im = import_curve(curve, {}, ExperimentParameters(), "fuzz");
  if (im.iexp.size() > static_cast<size_t>(MAX_POINTS) || im.iexp.size() != im.epot.size() || im.par.NP < 1 ||
      im.par.NP > MAX_POINTS)
    std::abort();
  for (float v : im.iexp)
    if (!std::isfinite(v)) std::abort();
}

/// The bytes through one reader of the decoded lines.
template <typename Read>
int import_with(const uint8_t* data, size_t size, Read read) {
  const std::string text = decode_text(std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    check_import(read(split_lines(text), text));
  } catch (const FatalError&) {
  }
  return 0;
}

}  // namespace zan::fuzz
