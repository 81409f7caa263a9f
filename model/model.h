// The program's model: one instance of every record, held by the main program for the
// whole run. Routines take the records they work on explicitly.
#pragma once

#include <cstdint>

#include "base/limits.h"
#include "model/curves.h"
#include "model/experiment.h"
#include "model/file_kind.h"
#include "model/mechanism.h"

namespace zan {

/// One line of an Analysis section: a parameter and the series of its values.
struct AnalysisEntry {
  int16_t keyword = 0;  // index into AnalysisKeywords, 0..17
  int16_t item = 0;     // zero-based couple, reaction or species (keywords 7..17)
  double current = 0;   // value of the present simulation
  double first = 0;
  double last = 0;
  double step = 0;
};

struct Model {
  Mechanism mech;
  double conc[MAX_SPECIES] = {};  // initial concentrations, mM
  ExperimentParameters par;
  CurveBuffers curves;
  FitRange ranges;
  LinearScale scale;
  OptimizeList opt;
  Simplex simplex;
  FileKind mode = FileKind::Keyboard;
  AnalysisEntry analysis[MAX_ANALYSIS];
};

/// Snaps V1, V2 and FP onto the SI grid of the programme; no leg is left empty.
void align_potentials(ExperimentParameters& par);

/// The values that follow from the others, as the parameter screen recomputes them on
/// every redraw: ST = SI / (SR x 1000) for CV, ST = 1 / FR for SWV, SR = SI / (ST x
/// 1000) for SDC; for CA a first acquisition time T1 (VD) of 1 s when none is set.
void derive_settings(ExperimentParameters& par);

/// Number of simulated points of the programme. In CA it also writes T1 (VD) and T2
/// back rounded to whole steps, the times the points stand for.
int16_t count_points_rounding_times(ExperimentParameters& par);

/// Position in the OptimizeList of the entry 8 x index + kind, or -1.
int16_t find_param(const OptimizeList& opt, int index, int kind);

}  // namespace zan
