#include "fit/starting_simplex.h"

namespace zan {

void build_starting_simplex(const OptimizeList& opt, Simplex& s) {
  for (int i = 1; i <= opt.count && i <= MAX_PARAMS; ++i) {
    for (int k = 0; k < MAX_PARAMS; ++k) s.vertex[i][k] = s.vertex[0][k];
    s.vertex[i][i - 1] += opt.steps[i - 1];
  }
}

bool rebuild_for_new_selection(const ResumedFit& resumed, const OptimizeList& opt, Simplex& s) {
  const OptimizeList& before = resumed.opt;
  // The value each parameter starts from, found by its code in the old selection.
  double start[MAX_PARAMS];
  bool changed = opt.count != before.count;
  const int best = resumed.simplex.best;
  for (int k = 0; k < opt.count && k < MAX_PARAMS; ++k) {
    const int old = find_param(before, opt.codes[k].index(), opt.codes[k].kind());
    // A kept entry still holds its resumed starting value in row 0 (the fit commands
    // move it down with its code when an earlier entry is removed); a different value
    // there was typed when the parameter was selected again.
    const bool kept = old >= 0 && s.vertex[0][k] == resumed.simplex.vertex[0][old];
    start[k] = kept ? resumed.simplex.vertex[best][old] : s.vertex[0][k];
    if (old != k || !kept) changed = true;
  }
  if (!changed) return false;
  for (int k = 0; k < opt.count && k < MAX_PARAMS; ++k) s.vertex[0][k] = start[k];
  build_starting_simplex(opt, s);
  s.best = s.worst = 0;
  return true;
}

}  // namespace zan
