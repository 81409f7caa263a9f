// The starting simplex of a fit: built from the starting values and the steps of the
// selected parameters, or taken over from a resumed fit.
#pragma once

#include "model/model.h"

namespace zan {

/// Rows 1..count: row 0 (the starting values) with entry i - 1 moved by its step.
void build_starting_simplex(const OptimizeList& opt, Simplex& s);

/// The selection and simplex of a fit read from a best-fit file, kept before the user
/// may change the selection.
struct ResumedFit {
  OptimizeList opt;
  Simplex simplex;
};

/// After a resumed fit's selection was changed (a parameter added, removed or
/// selected again with a new value), the stored rows no longer describe a simplex of
/// the selection: rebuilds it around the resumed best vertex. Row 0 takes, for each
/// parameter selected before, its value in the best vertex, and for a parameter new
/// to the selection or typed anew the value typed; rows 1..count add the steps.
/// Returns false, changing nothing, when the selection is the one resumed.
bool rebuild_for_new_selection(const ResumedFit& resumed, const OptimizeList& opt, Simplex& s);

}  // namespace zan
