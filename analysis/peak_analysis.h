// Peak analysis of a simulated curve, per redox couple: the couples are told apart by
// position only, the curve being cut into equal windows of points in couple order.
// Potentials in mV, currents in the unit of isim. An undefined value (a window too
// small, a flat curve, a flank that never falls to half height) is NaN and prints as
// "nan".
#pragma once

#include <string>

#include "model/curves.h"
#include "model/experiment.h"

namespace zan {

struct PeakPoint {
  float E;  // mV
  float i;  // A
};

/// The vertex of the parabola through three points around point a (CV: a-1, a, a+1;
/// SWV: the net currents of the pairs starting at a-2, a, a+2). Points outside the
/// curve, or three points on a line, give the point a itself.
PeakPoint parabola_peak(const CurveBuffers& c, int npoints, Technique t, int a);

/// Line 1 and line 2 of the report header for couple l (0-based), and its row values.
std::string couple_header(Technique t, int l);
std::string couple_rule(Technique t);
std::string couple_values(const CurveBuffers& c, const ExperimentParameters& p, int nredox,
                          int l);

}  // namespace zan
