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
      {PK_E, MAX_REDOX, 3}, {PK_KE, MAX_REDOX, 3}, {PK_A, MAX_REDOX, 3},   {PK_N, MAX_REDOX, 3},
      {PK_KF, MAX_CHEM, 2}, {PK_KB, MAX_CHEM, 2},  {PK_D, MAX_SPECIES, 5}, {PK_C, MAX_SPECIES, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(capacity_of(c.kind), c.capacity);
    EXPECT_EQ(items_of(c.kind, m), c.items);
    // The code of the last item an array holds, and of the first beyond it.
    const ParamCode last = ParamCode::of(c.capacity - 1, c.kind);
    EXPECT_EQ(last.kind(), c.kind);
    EXPECT_EQ(last.index(), c.capacity - 1);
    EXPECT_TRUE(within_arrays(last));
    EXPECT_FALSE(within_arrays(ParamCode::of(c.capacity, c.kind)));
  }
  // A code read from a file keeps its bits; a negative one addresses nothing.
  EXPECT_FALSE(within_arrays(ParamCode(-1)));
  EXPECT_EQ(static_cast<int16_t>(ParamCode(-8)), -8);
}

// The codes as fit files store them, written out: couple 1's E is 0, couple 2's Ke 9,
// reaction 1's Kf 4, species 20's conc 159 (the last code of all), couple 10's n 75.
TEST(ParamCode, StoredCodesOfTheFitFiles) {
  struct Case {
    int index;
    ParamKind kind;
    int16_t stored;
  } cases[] = {
      {0, PK_E, 0},  {1, PK_KE, 9}, {0, PK_KF, 4}, {9, PK_KB, 77},
      {3, PK_D, 30}, {2, PK_A, 18}, {9, PK_N, 75}, {19, PK_C, 159},
  };
  for (const Case& c : cases) {
    const ParamCode code = ParamCode::of(c.index, c.kind);
    EXPECT_EQ(static_cast<int16_t>(code), c.stored) << c.index << " " << c.kind;
    EXPECT_EQ(ParamCode(c.stored).index(), c.index) << c.stored;
    EXPECT_EQ(ParamCode(c.stored).kind(), c.kind) << c.stored;
  }
}

// Every code within the arrays is one item of one kind: its halves make it again, and
// no two items share a code.
TEST(ParamCode, EveryCodeWithinTheArraysIsOneItemOfOneKind) {
  int within = 0;
  for (int v = 0; v < 8 * MAX_SPECIES + 8; ++v) {
    const ParamCode code(static_cast<int16_t>(v));
    EXPECT_EQ(ParamCode::of(code.index(), code.kind()), code) << v;
    const bool inside = code.index() < capacity_of(code.kind());
    EXPECT_EQ(within_arrays(code), inside) << v;
    within += inside;
  }
  EXPECT_EQ(within, 4 * MAX_REDOX + 2 * MAX_CHEM + 2 * MAX_SPECIES);
}

}  // namespace
}  // namespace zan
