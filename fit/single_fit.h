// One trial of the best fit: simulate a vertex of the simplex and score the shape of
// the simulated curve against the experimental one over the optimisation ranges.
#pragma once

#include <cstdint>

#include "model/model.h"

namespace zan {

struct App;

/// The score given to a vertex whose correlation is undefined (fewer than two points
/// in the ranges, or a curve that is constant over them): the worst defined score, so
/// such a vertex never ranks better than one with a defined result.
constexpr double kUndefinedFitError = 2.0;

/// Writes row v of the simplex into the mechanism copy; selected concentrations go to
/// conc (the shared array). A value its field cannot hold (see value_in_field) is
/// skipped.
void apply_vertex(const OptimizeList& opt, const Simplex& simplex, int v, Mechanism& copy, double* conc);

/// One minus the correlation coefficient of isim against iexp over the ranges; with
/// scale.scaled set also the least-squares line iexp = slope x isim + intcp.
double fit_error(const CurveBuffers& curves, const FitRange& ranges, LinearScale& scale);

/// fit_error over the ranges cut to the points both curves have (nexp measured, NP
/// of par simulated) and that are measurements (from first_measured_point of par).
double simulated_fit_error(const CurveBuffers& curves, const FitRange& ranges, const ExperimentParameters& par,
                           LinearScale& scale);

/// Simulates row v on a private copy of the mechanism, draws the simulated curve in
/// colour 62 and returns its fit_error. A row that cannot be simulated (see
/// impossible_column) is not: it returns kImpossibleFitError and changes nothing.
/// During a global fit (app.fit_set set) the row is evaluated over the set: set_fit.
double single_fit(App& app, int v);

}  // namespace zan
