/*
 * Gathers the potentials into one ordered array and writes them back, so callers can loop over
 * legs.
 */
#include "model/programme_legs.h"

namespace zan {

ProgrammeLegs programme_legs(const ExperimentParameters& p) {
  ProgrammeLegs legs;
  if (p.segments < 1 || p.segments > 3) return legs;
  legs.count = p.segments;
  legs.vertex[0] = p.IP;
  if (p.segments >= 2) legs.vertex[1] = p.V1;
  if (p.segments == 3) legs.vertex[2] = p.V2;
  // With two segments FP lands at index 2, and vertex[3] stays 0.
  legs.vertex[legs.count] = p.FP;
  return legs;
}

void store_vertices(const ProgrammeLegs& legs, ExperimentParameters& p) {
  if (legs.count < 1 || legs.count > 3) return;
  p.IP = legs.vertex[0];
  // A vertex beyond the count keeps its stored value, such as a pass marker.
  if (legs.count >= 2) p.V1 = legs.vertex[1];
  if (legs.count == 3) p.V2 = legs.vertex[2];
  p.FP = legs.vertex[legs.count];
}

}  // namespace zan
