// The parameter codes of the fit: 8 x index + kind, and which array each kind's index
// runs over (couples for E, Ke, alpha, n; reactions for Kf, Kb; species for D, conc).
#include <gtest/gtest.h>

#include "model/param_code.h"

namespace zan {
namespace {

TEST(ParamCode, EachKindAddressesItsOwnArray) {
  Mechanism m;
  m.nredox = 3;
  m.nchem = 2;
  m.nspecies = 5;
  struct Case {
    ParamKind kind;
    int capacity;
    int items;
  } cases[] = {
      {PK_E, MAX_REDOX, 3}, {PK_KE, MAX_REDOX, 3}, {PK_A, MAX_REDOX, 3},  {PK_N, MAX_REDOX, 3},
      {PK_KF, MAX_CHEM, 2}, {PK_KB, MAX_CHEM, 2},  {PK_D, MAX_SPECIES, 5}, {PK_C, MAX_SPECIES, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(capacity_of(c.kind), c.capacity);
    EXPECT_EQ(items_of(c.kind, m), c.items);
    // The stored code of the last item an array holds, and of the first beyond it.
    const ParamCode last = ParamCode::of(c.capacity - 1, c.kind);
    EXPECT_EQ(last.value, 8 * (c.capacity - 1) + c.kind);
    EXPECT_EQ(last.kind(), c.kind);
    EXPECT_EQ(last.index(), c.capacity - 1);
    EXPECT_TRUE(within_arrays(last));
    EXPECT_FALSE(within_arrays(ParamCode::of(c.capacity, c.kind)));
  }
  // A code read from a file keeps its bits; a negative one addresses nothing.
  EXPECT_FALSE(within_arrays(ParamCode(-1)));
  EXPECT_EQ(static_cast<int16_t>(ParamCode(-8)), -8);
}

}  // namespace
}  // namespace zan
