// What a fit can be trusted with. Before the first simulation a fit is refused, with a
// message that says what is wrong, when it cannot mean anything: a selected parameter
// the mechanism has not got, simulated and measured points that do not pair up, no
// points to compare, a simplex holding values its fields cannot take. While the
// simplex runs, a vertex whose values are physically impossible is not simulated at
// all: it scores kImpossibleFitError, so it never ranks best and the simplex moves
// away from it.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "model/model.h"

namespace zan {

/// The score of a vertex that cannot be simulated: worse than every defined score and
/// than the undefined one.
constexpr double kImpossibleFitError = std::numeric_limits<double>::infinity();

/// The parameter a code addresses, as the user knows it: "E of couple 1",
/// "Kf of reaction 2", "D of species 3", "conc of species 1".
std::string param_name(int16_t code);

/// True when v can be written to the field of its kind: a finite number; for E and n a
/// 16-bit integer after truncation toward zero; for D a finite 32-bit float.
bool value_in_field(int kind, double v);

/// True when v is physically possible for its kind: Ke, Kf, Kb, D and conc above 0,
/// alpha strictly between 0 and 1, n at least one electron after truncation; any E.
bool value_possible(int kind, double v);

/// Column of the first value of row v that cannot be simulated (outside its field or
/// impossible), or -1 when the whole row can.
int impossible_column(const OptimizeList& opt, const Simplex& s, int v);

// Each refusal returns its message, or an empty string when nothing is wrong.

/// A selected parameter whose couple, reaction or species the mechanism has not got.
std::string selection_refusal(const OptimizeList& opt, const Mechanism& mech);

/// A vertex value in rows 0..count that its field cannot hold (NaN, infinity, an E
/// beyond 16 bits), or a simplex without a single physically possible vertex.
std::string simplex_refusal(const OptimizeList& opt, const Simplex& s);

/// No range, or ranges that cover fewer than two of the points both curves have from
/// the first measurement (first_measured_point) on.
std::string range_refusal(const FitRange& ranges, int nexp, int np, int first);

/// Point counts that differ, or (when the measured potentials are known) the first
/// point whose simulated potential differs from the measured one. simulated holds np
/// potentials of the programme, mV.
std::string curve_refusal(const CurveBuffers& measured, int np, const int16_t* simulated);

/// The potentials the experiment's programme gives each point, as a simulation of the
/// model writes them to epot, without running a single time step. epot has room for
/// MAX_POINTS + 1 entries. Returns the point count NP.
int programme_potentials(const Model& m, int16_t* epot);

/// Every refusal above for the fit the model describes, the curves checked against the
/// programme of the present experiment; empty when the fit may start.
std::string fit_refusal(const Model& m);

}  // namespace zan
