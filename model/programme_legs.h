// The legs of a potential programme: IP -> V1 -> V2 -> FP, as many as its segments.
#pragma once

#include <cstdint>

#include "model/experiment.h"

namespace zan {

/// Leg k of the programme runs from vertex[k] to vertex[k + 1]: one leg IP -> FP, two
/// IP -> V1 -> FP, three IP -> V1 -> V2 -> FP. A number of segments other than 1..3
/// gives no legs. (In CA, segments counts the potential steps instead: no legs there.)
struct ProgrammeLegs {
  int count = 0;
  int16_t vertex[4] = {};
};

/// The legs of the programme of p, whatever its technique.
ProgrammeLegs programme_legs(const ExperimentParameters& p);

/// Puts the vertices of legs back into V1, V2 and FP (and IP), the fields
/// programme_legs took them from.
void store_vertices(const ProgrammeLegs& legs, ExperimentParameters& p);

}  // namespace zan
