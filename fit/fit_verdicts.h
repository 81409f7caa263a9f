// A verdict on a finished fit: the reasons, each said in a sentence, why its answer
// should not be taken as it stands. A sound fit has none.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "fit/fit_result.h"
#include "model/model.h"

namespace zan {

struct FitSet;

/// Below this 1 - r a mechanism describes the curve's shape.
constexpr double kDescribedError = 0.01;
/// A scale off 1 by more than this factor: the simulated current is not the
/// measurement's (concentration, area or n are off).
constexpr double kScaleFactor = 10;
/// A runs-test score below this: the residuals follow a shape, not noise (one in
/// about 2000 for independent noise).
constexpr double kStructuredRuns = -3.3;

/// The verdicts on the fit r that ended in m (with set, the global fit of the set),
/// in this order: an ending before convergence; for each fitted E outside the
/// potentials of the fit ranges; for each curve a scale off 1 by more than
/// kScaleFactor, a 1 - r above kDescribedError, residuals that run in stretches of
/// one sign; each parameter at the edge of what the fit commands accept.
std::vector<std::string> fit_verdicts(const Model& m, const FitSet* set, const FitResult& r);

/// Appends the verdicts to the fit log ("Verdict: ..." lines, or that none was found).
void write_verdicts(const std::vector<std::string>& verdicts, std::FILE* log);

}  // namespace zan
