#include "model/measured_points.h"

#include <gtest/gtest.h>

namespace zan {
namespace {

// Which points are measurements, by the layout the engine writes: a CA's lead-in of
// ten points at IP; point 0 of a run whose stored cycle is not the first (every later
// cycle is written from point 1, over the cycles before it).
TEST(MeasuredPoints, FirstMeasurementByLayout) {
  const struct {
    Technique t;
    int16_t NC, SC;
    int first;
  } cases[] = {
      {Technique::CV, 1, 1, 0},  {Technique::CV, 3, 1, 0},  {Technique::CV, 3, 2, 1},  {Technique::CV, 3, 3, 1},
      {Technique::CV, 1, 2, 0},  // one cycle run: SC never reached
      {Technique::SWV, 2, 2, 1}, {Technique::SDC, 5, 4, 1}, {Technique::SDC, 1, 1, 0}, {Technique::CA, 1, 1, 10},
  };
  for (const auto& c : cases) {
    ExperimentParameters p;
    p.technique = c.t;
    p.NC = c.NC;
    p.SC = c.SC;
    EXPECT_EQ(first_measured_point(p), c.first) << static_cast<int>(c.t) << " NC " << c.NC << " SC " << c.SC;
    EXPECT_FALSE(c.first > 0 && is_measured_point(p, c.first - 1));
    EXPECT_TRUE(is_measured_point(p, c.first));
  }
}

}  // namespace
}  // namespace zan
