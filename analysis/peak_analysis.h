// Peak analysis of a simulated curve, per redox couple: the couples are told apart by
// position only, the curve being cut into equal windows of points in couple order.
// Potentials in mV, currents in the unit of isim. A couple whose window holds no peak
// (a window without a point, an SDC window whose current is flat) gets kNoPeak in
// place of its numbers; a value undefined beside a peak that is there (the width of
// a peak whose flank never falls to half height) a "-" in its column. The report
// never holds a number that is no number.
#pragma once

#include <string>

#include "model/curves.h"
#include "model/experiment.h"

namespace zan {

/// The text of a couple's group without a peak, padded to the group's width.
constexpr const char kNoPeak[] = " no peak";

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
std::string couple_values(const CurveBuffers& c, const ExperimentParameters& p, int nredox, int l);

}  // namespace zan
