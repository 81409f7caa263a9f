// Curve arrays, optimisation ranges, the display scale and the optimisation list.
#pragma once

#include <cstdint>

#include "base/limits.h"
#include "model/param_code.h"

namespace zan {

/// Simulated and experimental curves. Both share epot for plotting; the measured
/// potentials are kept apart in eexp, because every simulation rewrites epot. The
/// arrays carry one spare entry: with SC >= 2 the stored cycle of a run ends one entry
/// beyond NP.
struct CurveBuffers {
  int16_t nexp = 0;                   // valid entries of iexp
  float iexp[MAX_POINTS + 1] = {};    // experimental current, A
  int16_t epot[MAX_POINTS + 1] = {};  // potential of each point, mV
  float isim[MAX_POINTS + 1] = {};    // simulated current, A (NP valid entries)
  int16_t eexp[MAX_POINTS + 1] = {};  // measured potential of each point, mV, as read
  int16_t eexp_known = 0;             // 1: eexp holds nexp potentials read from the file;
                                      // 0: none (a fit file, a time-current file)
  // Estimated relative discretisation error of isim's peak current (CA: of its first
  // sample), as a fraction; below 0 when the run made no estimate (no AC target).
  double accuracy = -1;
};

/// Optimisation ranges: range k covers points lo[k] <= j < hi[k].
struct FitRange {
  int16_t nranges = 0;
  int16_t lo[MAX_RANGES] = {};
  int16_t hi[MAX_RANGES] = {};
};

/// Display scale of simulated currents: slope x I + intcp when scaled.
struct LinearScale {
  float slope = 1.0f;
  float intcp = 0.0f;
  int16_t scaled = 0;
};

/// The simplex of the best fit. Row 0 of vertex is the OptimizeList's values array:
/// the starting value of each selected parameter.
struct Simplex {
  int16_t best = 0;
  int16_t worst = 0;
  double vertex[MAX_PARAMS + 1][MAX_PARAMS] = {};
  double err[MAX_PARAMS + 1] = {};
};

/// Parameters selected for optimisation, in the order of selection. The values of the
/// entries are Simplex::vertex[0].
struct OptimizeList {
  int16_t count = 0;
  ParamCode codes[MAX_PARAMS] = {};
  double steps[MAX_PARAMS] = {};  // initial simplex step of each entry
};

}  // namespace zan
