#include "model/programme_legs.h"

#include <gtest/gtest.h>

#include <vector>

namespace zan {
namespace {

std::vector<int> vertices(const ProgrammeLegs& legs) {
  if (legs.count == 0) return {};
  return std::vector<int>(legs.vertex, legs.vertex + legs.count + 1);
}

// Each number of segments takes the vertices in the order the potential walks them;
// V2 of a two-leg programme and V1, V2 of a one-leg one are not on the way.
TEST(ProgrammeLegs, VerticesInTheOrderOfTheWalk) {
  struct Case {
    int16_t segments;
    std::vector<int> expect;
  } cases[] = {
      {1, {100, 400}}, {2, {100, -200, 400}}, {3, {100, -200, 300, 400}}, {0, {}}, {4, {}}, {-1, {}},
  };
  for (const Case& c : cases) {
    ExperimentParameters p;
    p.IP = 100;
    p.V1 = -200;
    p.V2 = 300;
    p.FP = 400;
    p.segments = c.segments;
    SCOPED_TRACE(c.segments);
    const ProgrammeLegs legs = programme_legs(p);
    EXPECT_EQ(legs.count, static_cast<int>(c.expect.size() > 0 ? c.expect.size() - 1 : 0));
    EXPECT_EQ(vertices(legs), c.expect);
  }
}

// The vertices go back to the fields they came from and to no other.
TEST(ProgrammeLegs, StoreVerticesWritesOnlyTheLegsFields) {
  ExperimentParameters p;
  p.IP = 100;
  p.V1 = -200;
  p.V2 = 300;
  p.FP = 400;
  p.segments = 2;
  ProgrammeLegs legs = programme_legs(p);
  for (int k = 0; k <= legs.count; ++k) legs.vertex[k] = static_cast<int16_t>(legs.vertex[k] + 7);
  store_vertices(legs, p);
  EXPECT_EQ(p.IP, 107);
  EXPECT_EQ(p.V1, -193);
  EXPECT_EQ(p.V2, 300);  // not a vertex of two legs
  EXPECT_EQ(p.FP, 407);

  ExperimentParameters none = p;
  none.segments = 0;
  ProgrammeLegs empty;
  store_vertices(empty, none);
  EXPECT_EQ(none, [&] {
    ExperimentParameters q = p;
    q.segments = 0;
    return q;
  }());
}

}  // namespace
}  // namespace zan
