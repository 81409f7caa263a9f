// Capacities of the model. Every array of the program is sized from these, and every
// reader checks its counts against them before it stores anything.
#pragma once

namespace zan {

constexpr int MAX_SPECIES = 20;
constexpr int MAX_REDOX = 10;
constexpr int MAX_CHEM = 10;
constexpr int MAX_PARAMS = 20;    // entries of the OptimizeList
constexpr int MAX_RANGES = 10;    // optimisation ranges
constexpr int MAX_POINTS = 4000;  // points of every curve array
constexpr int MAX_ANALYSIS = 18;  // entries of an Analysis section
// Values per species row of the profile area: the grid's boxes 0..NS and the bulk in
// the last entry. A grid that needs PROFILE_BOXES boxes or more is cut to the largest
// NS = 1 + 3m below it (97), if the run accepts that.
constexpr int PROFILE_BOXES = 100;

}  // namespace zan
