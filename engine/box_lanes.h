// Four neighbouring boxes of a profile row, one lane each. GCC and clang lower the
// operations on it to the widest vector unit of the build (one AVX2 instruction, two
// SSE2 ones, or four scalar ones), every lane the same operation as on one box, so
// every build gives the numbers of the scheme written box by box.
#pragma once

#include "engine/vector_paths.h"

namespace zan {

typedef double BoxLanes __attribute__((vector_size(4 * sizeof(double))));
// What a comparison of two BoxLanes gives: all ones in a lane where it holds.
typedef long long LaneMask __attribute__((vector_size(4 * sizeof(long long))));
constexpr int kBoxLanes = 4;

// Lanes from and to memory without a claim on alignment, as one vector load or store
// (a copy through memcpy may be split into halves, and a later read of the whole then
// waits for both to reach the cache). By reference: a vector passed by value would take
// a different calling convention in the two builds.
typedef double UnalignedLanes
    __attribute__((vector_size(4 * sizeof(double)), aligned(alignof(double)), may_alias));
ZAN_INLINE_BODY void load_lanes(BoxLanes& v, const double* p) { v = *reinterpret_cast<const UnalignedLanes*>(p); }
ZAN_INLINE_BODY void store_lanes(double* p, const BoxLanes& v) { *reinterpret_cast<UnalignedLanes*>(p) = v; }

// The same value in every lane.
ZAN_INLINE_BODY void splat(BoxLanes& v, double x) { v = BoxLanes{x, x, x, x}; }

}  // namespace zan
