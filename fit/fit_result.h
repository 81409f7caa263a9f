// The answer of a best fit as the user is shown it when the fit ends: each fitted
// parameter at the best vertex with the value it was simulated with, the error of
// that vertex, the scale and offset of every fitted curve, and the cycles and
// simulations the fit took.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fit/fit_uncertainty.h"
#include "model/model.h"

namespace zan {

struct App;
class Console;

/// One fitted parameter: its OptimizeList code and its value as simulated (see
/// simulated_value), in the model's unit (E mV).
struct FittedValue {
  ParamCode code = 0;
  double value = 0;
};

/// The score and the line of one fitted curve.
struct CurveResult {
  std::string name;  // the measured curve's file; empty for the one curve of a fit
  double error = 0;  // 1 - r of the best vertex
  float slope = 1;   // simulated current x slope + intcp matches the measured one
  float intcp = 0;   // A
};

struct FitResult {
  std::string ending;  // the fit's last message ("[12] Best Fitting Done", ...)
  int cycles = 0;
  long simulations = 0;      // simulations run by the fit, the starting simplex included
  long simulated_ahead = 0;  // of those, the ones an idle thread ran ahead (several starts)
  std::vector<FittedValue> values;
  std::vector<CurveResult> curves;    // one per fitted curve
  FitUncertainty uncertainty;         // each value's interval, at the best vertex
  std::vector<std::string> verdicts;  // why the answer should not be taken as it is
  std::string saved_log;              // what the fit log holds, as report_saved says it
  // With an accuracy target: "discretisation error about ... (NI ...)" of the last
  // curve the fit simulated; "" without one.
  std::string accuracy;
  int starts = 1;                                // simplexes run from spread starts
  int best_start = 0;                            // the start whose minimum was kept, 0-based
  int same_minimum = 1;                          // starts whose best vertex lies within the intervals
  std::vector<std::vector<double>> start_bests;  // each start's best vertex, as simulated
};

/// The value a vertex entry is simulated with: E (mV) and n cut toward zero to a
/// whole number, D rounded to a 32-bit real, the others as they are.
double simulated_value(int kind, double v);

/// The selected parameters at the simplex's best vertex, as simulated.
std::vector<FittedValue> best_values(const OptimizeList& opt, const Simplex& s);

/// One parameter as the mechanism screen names it, with its unit:
/// "E  [ 1] = -0.487 V", "Ke [ 1] =  1.00000e+04 cm/s", "\xE0  [ 1] =  0.50000".
std::string fitted_value_text(const Mechanism& mech, const FittedValue& v);

/// The result-block line of one fitted parameter with its 95 % interval:
/// "E  [ 1] = -0.5003 V   95 %: -0.5021 .. -0.4985",
/// "Ke [ 1] = 1.02e-02 cm/s   95 %: 8.1e-03 .. 1.3e-02",
/// "Ke [ 1] > 0.3 cm/s: the curve is reversible, only a lower bound",
/// "Kf [ 1] not determined by this curve".
std::string interval_text(const Mechanism& mech, const ParamInterval& p);

/// The short name of a parameter, as Python names it: "E1", "Ke1", "alpha1", "n1",
/// "Kf1", "Kb1", "D2", "conc2".
std::string param_key_of(ParamCode code);

/// The correlation matrix of the fitted parameters as text lines, the lower triangle
/// labelled by param_key_of; empty with fewer than two parameters.
std::vector<std::string> correlation_lines(const FitUncertainty& u);

/// Appends to the fit log what the uncertainty says: one interval line per
/// parameter, the correlation matrix, the points and degrees of freedom.
void write_uncertainty(const Mechanism& mech, const FitUncertainty& u, std::FILE* log);

/// The result of the fit that just ended in the model (best vertex, its error, the
/// line of the best simulation), with the ending message and the counts.
FitResult fit_result(const Model& m, const std::string& ending, int cycles, long simulations);

/// Writes the result block on the cleared console. With wait set (a terminal), asks
/// for a key under it and waits; otherwise (a script) goes on at once.
void print_fit_result(Console& con, const Mechanism& mech, const FitResult& r, bool wait);

/// The end of a fit on both screens: the best simulation over the measured curve
/// with the ending message on the graphics screen (waited on in a terminal, saved as a
/// snapshot when asked for), then the result block on the console.
void show_fit_result(App& app, const FitResult& r);

/// Before a fit resumed from a best-fit file: the best vertex it resumes from.
void show_resumed_fit(App& app, const std::string& fit_file);

}  // namespace zan
