// The series of one Analysis entry: first, first + step, ... found by repeated
// addition, as long as the value does not exceed last. The series, and the grid
// nested from all entries, is measured here before anything runs, so that a step
// which never reaches last and a grid too large to finish are refused at load.
#pragma once

#include <cstdint>

#include "model/model.h"

namespace zan {

/// Why a series cannot run.
enum class SeriesFault {
  None,
  NotFinite,  // first, last or step is an infinity or not a number
  ZeroStep,   // step 0 with first <= last: the value never moves
  WrongSign,  // a negative step: the value moves away from last for ever
  TinyStep,   // the step is lost in the rounding of the value
};

struct SeriesLength {
  SeriesFault fault = SeriesFault::None;
  uint64_t count = 0;  // values in the series (at least 1 without a fault)
  bool exact = true;   // false: count was estimated, being above the cap it was given
};

/// The number of values of the entry's series. Counted by the same additions as the
/// run when it is at most cap + 1; above that it is estimated from (last - first) /
/// step and exact is false.
SeriesLength series_length(const AnalysisEntry& a, uint64_t cap);

/// The message text of a fault ("step 0 never reaches the last value", ...).
const char* series_fault_text(SeriesFault f);

/// The number of combinations of the first count entries, the product of their
/// series lengths; counts and product saturate at UINT64_MAX. exact as above.
SeriesLength grid_size(const AnalysisEntry* entries, int count, uint64_t cap);

}  // namespace zan
