// How well the curve fixes each fitted value. At the best vertex the residuals of the
// measured current against the scaled simulation, y - (slope x + intcp), are
// linearised in the fitted parameters and in slope and intcp (fitted with them, as
// nuisance parameters): the Jacobian comes from simulations a small step either side
// of the best vertex, the noise variance from the residuals over the fit ranges with
// points - parameters - 2 degrees of freedom, and the covariance is the inverse of the
// normal matrix. Rate constants, Ke and D are taken in log space, so that their 95 %
// interval is a factor either way. A parameter the curve does not constrain (an
// interval over two decades, or a column of the Jacobian that moves nothing) is not
// given a number: a scan of that parameter alone finds the side, if any, on which the
// curve bounds it (Ke of a reversible couple has only a lower bound).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/model.h"

namespace zan {

struct FitSet;

/// What the curve says of one fitted parameter.
enum class Bounded : int8_t {
  Both,     // a two-sided interval
  Below,    // only a lower bound: larger values change nothing (a reversible Ke)
  Above,    // only an upper bound: smaller values change nothing
  Neither,  // not determined by the curve at all
};

struct ParamInterval {
  ParamCode code = 0;
  double value = 0;          // as simulated, in the model's unit (E mV)
  bool log_scale = false;    // Ke, Kf, Kb, D: the interval is value x/÷ a factor
  double std_error = 0;      // model's unit; for the log kinds value x the error of ln;
                             // infinity when not determined
  double low = 0, high = 0;  // 95 %, model's unit; an open side is 0 or -infinity
                             // (below) and infinity (above)
  Bounded bounded = Bounded::Both;
  bool determined() const { return bounded == Bounded::Both; }
};

struct FitUncertainty {
  bool computed = false;              // false: too few points, or the best vertex not simulated
  std::string why;                    // when not computed: the reason, for the result block
  int points = 0;                     // residuals over the ranges of every curve
  int dof = 0;                        // points - parameters - 2 per curve
  double t95 = 0;                     // Student t of the intervals
  std::vector<ParamInterval> params;  // in the order of the OptimizeList
  std::vector<double> correlation;    // count x count, row-major; NaN for a flat one
  std::vector<double> runs;           // per curve, runs_score of its residuals
  std::vector<double> slopes;         // per curve, least-squares slope at the best vertex
  std::vector<double> intercepts;     // per curve, A
  long simulations = 0;               // simulations this took
};

/// The uncertainty of the fit that ended in m at the best vertex of its simplex: the
/// one curve of m, or with set every curve of the set (each with its own slope and
/// intcp and its own noise). Simulates on up to threads worker threads (0 or 1: the
/// calling thread); the answer is the same for any number.
FitUncertainty fit_uncertainty(const Model& m, const FitSet* set, int threads);

}  // namespace zan
