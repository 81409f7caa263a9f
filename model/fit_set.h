// A fit set: a series of measured curves (several scan rates, concentrations, ...)
// fitted at once with one mechanism and one selection of parameters. Each curve keeps
// its own experiment, concentrations, ranges and scale-and-offset line; the error of a
// vertex is the mean of the curves' errors.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/model.h"

namespace zan {

/// The worker threads of a set's fit (fit/set_fit.cpp), kept from one vertex to the
/// next.
struct SetWorkers;

/// Most curves in one set.
constexpr int MAX_SET_CURVES = 10;

/// One measured curve of a set and the experiment that reproduces it. Of its model,
/// par, conc, curves, ranges and scale are the curve's own; its mechanism and
/// selection are not used (the fit's own are).
struct SetCurve {
  std::string file;              // the curve file as the set file names it
  std::unique_ptr<Model> model;  // the curve's records
  double err = 0;                // 1 - r of the last simulation
};

/// The per-curve errors of one evaluated vertex.
struct SetEvaluation {
  std::vector<double> values;  // the vertex, one value per selected parameter
  std::vector<double> errs;    // one error per curve
};

struct FitSet {
  std::vector<SetCurve> curves;         // 1..MAX_SET_CURVES
  int shown = 0;                        // the curve the plots show, turn by turn
  int threads = 0;                      // worker threads for the curves of a vertex; 0: one
                                        // per curve; 1: all in the calling thread
  std::vector<SetEvaluation> history;   // every vertex evaluated in this fit
  std::shared_ptr<SetWorkers> workers;  // made at the first vertex that uses threads
};

/// The per-curve errors of the vertex with these values (count of them), from the
/// latest evaluation of it, or nullptr when it was not evaluated.
inline const std::vector<double>* curve_errors_of(const FitSet& set, const double* values, int count) {
  for (auto it = set.history.rbegin(); it != set.history.rend(); ++it) {
    if (static_cast<int>(it->values.size()) != count) continue;
    bool same = true;
    for (int k = 0; k < count && same; ++k) same = it->values[k] == values[k];
    if (same) return &it->errs;
  }
  return nullptr;
}

}  // namespace zan
