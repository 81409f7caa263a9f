// Instrument exports of every format, told by content: read, the experiment inferred
// and the current resampled. Each input either imports within the model's arrays
// (finite currents, at most MAX_POINTS points) or is refused through fatal_error.
#include <cmath>
#include <string_view>

#include "base/fatal_error.h"
#include "base/limits.h"
#include "import/import_curve.h"
#include "import/read_measured.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const zan::ImportedCurve im =
        zan::import_curve(zan::parse_measured(bytes, "fuzz"), {}, zan::ExperimentParameters(), "fuzz");
    if (im.iexp.size() > static_cast<size_t>(zan::MAX_POINTS) || im.iexp.size() != im.epot.size() ||
        im.par.NP < 1 || im.par.NP > zan::MAX_POINTS)
      std::abort();
    for (float v : im.iexp)
      if (!std::isfinite(v)) std::abort();
  } catch (const zan::FatalError&) {
  }
  return 0;
}
