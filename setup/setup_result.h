// What a command line of the mechanism screen did, and so how the set-up was left.
// The numbers are the ones callers have always compared with; 0..7 is the kind
// (PK_E .. PK_C) of a value set without selecting it.
#pragma once

#include <cstdint>

namespace zan {

enum SetupResult : int16_t {
  SETUP_REFUSED = -1,   // nothing changed
  SETUP_EXIT = 8,       // "ex": leave without saving the mechanism
  SETUP_SAVE = 9,       // "sa": leave and save the mechanism on RUN
  SETUP_SELECTED = 10,  // a value selected for the fit, or a range edited
  SETUP_SCALING = 12,   // "sf": graph scaling switched
  SETUP_STARTS = 13,    // "ms": the number of starts of a fit set
};

}  // namespace zan
