// From a measured curve to the experiment that reproduces it and the measured current
// on that experiment's own points, laid out as a simulation stores its curve.
//
// Technique: a sweeping potential is CV (one to three legs), a potential held in one or
// two steps over time is CA, forward/reverse pulse columns are SWV. The programme (IP,
// V1, V2, FP) is taken from the header where it states a potential that the measured
// branch covers, otherwise from the data, in whole mV rounded inward; SI is the
// instrument's step in whole mV (at least 1), raised for CV until NP <= 4000; ST is
// SI/SR. The cycle k chosen is run with NC = k and SC = k: point 0 is the first
// cycle's start, the stored cycle follows from point 1. Currents take the program's
// sign, reductions positive.
#pragma once

#include <string>
#include <vector>

#include "import/measured_curve.h"
#include "model/curves.h"
#include "model/experiment.h"

namespace zan {

struct ImportOptions {
  int measurement = 0;          // of a file of several, the 1-based one to read; 0: the last
  int cycle = 0;                // 1-based cycle to import; 0: the last complete one
  bool invert_current = false;  // the file writes reductions positive after all
};

/// The experiment found and the resampled curve.
struct ImportedCurve {
  ExperimentParameters par;         // the base settings with the imported fields replaced
  int cycle = 1;                    // the cycle imported
  int cycles = 1;                   // complete cycles in the file
  std::string cycles_text;          // "2 cycles", "10 cycles and a last table of 1 row, not a cycle"
  std::vector<std::string> report;  // the programme found, one line each, no line ends
  std::vector<float> iexp;          // A, reductions positive, one per point
  std::vector<int16_t> epot;        // mV, the staircase potential of each point
};

/// Infers the experiment and resamples the current. base supplies every setting the
/// file does not (the electrode, the ohmic drop, the temperature when not stated ...).
/// name is used in messages. Every refusal ends through fatal_error.
ImportedCurve import_curve(const MeasuredCurve& curve, const ImportOptions& options,
                           const ExperimentParameters& base, const std::string& name);

/// Copies the imported experiment into the settings and the curve into iexp, epot and
/// nexp, as a simulation file's reader would.
void apply_import(const ImportedCurve& imported, ExperimentParameters& par, CurveBuffers& curves);

}  // namespace zan
