// The length of an Analysis series is found by the same repeated addition as the run,
// so it follows the rounding of that addition; faults are the series that never end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "model/analysis_series.h"

namespace zan {
namespace {

AnalysisEntry entry(double first, double last, double step) {
  AnalysisEntry a;
  a.first = first;
  a.last = last;
  a.step = step;
  return a;
}

TEST(AnalysisSeries, LengthFollowsTheRoundingOfRepeatedAddition) {
  struct Case {
    double first, last, step;
    uint64_t count;
  } cases[] = {
      {0.1, 0.5, 0.1, 5},                       // 0.1 + 4 x 0.1 is exactly 0.5
      {0, 1, 0.1, 11},                          // ten additions give 0.9999999999999999, still <= 1
      {0.1, 0.3, 0.1, 2},                       // 0.1 + 0.1 + 0.1 = 0.30000000000000004 passes 0.3
      {-400, -300, 50, 3}, {0.5, 0.1, 0.1, 1},  // first above last: one value
      {0.5, 0.1, -0.1, 1},                      // 0.4 already passes 0.1
      {5, 5, 1, 1},        {0.01, 0.7, 0.001, 690},
  };
  for (const auto& c : cases) {
    const SeriesLength s = series_length(entry(c.first, c.last, c.step), 1000);
    EXPECT_EQ(s.fault, SeriesFault::None) << c.first << " " << c.last << " " << c.step;
    EXPECT_EQ(s.count, c.count) << c.first << " " << c.last << " " << c.step;
    EXPECT_TRUE(s.exact);
    // Walking it the way the run does gives the same count.
    uint64_t walked = 1;
    for (double v = c.first + c.step; v <= c.last; v += c.step) ++walked;
    EXPECT_EQ(walked, c.count);
  }
}

TEST(AnalysisSeries, SeriesThatNeverEndAreFaults) {
  struct Case {
    double first, last, step;
    SeriesFault fault;
  } cases[] = {
      {0.1, 0.5, 0, SeriesFault::ZeroStep},
      {3, 3, 0, SeriesFault::ZeroStep},
      {0.1, 0.5, -0.1, SeriesFault::WrongSign},
      {0.5, 0.1, -1, SeriesFault::WrongSign},  // -0.5 is below 0.1 and keeps falling
      {1, 2, 1e-17, SeriesFault::TinyStep},    // lost against 1 at once
      {1e16, 2e16, 1, SeriesFault::TinyStep},
      {0, HUGE_VAL, 1, SeriesFault::NotFinite},
      {NAN, 1, 1, SeriesFault::NotFinite},
      {0, 1, NAN, SeriesFault::NotFinite},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(series_length(entry(c.first, c.last, c.step), 1000000).fault, c.fault)
        << c.first << " " << c.last << " " << c.step;
  }
  // A step lost in the rounding only after many additions is caught on the way.
  EXPECT_EQ(series_length(entry(9007199254740990.0, 9007199254741000.0, 1), 100).fault, SeriesFault::TinyStep);
}

TEST(AnalysisSeries, GridIsTheProductAndLargeSeriesAreOnlyEstimated) {
  AnalysisEntry e[3] = {entry(0.1, 0.5, 0.1), entry(-500, -400, 50), entry(1, 4, 1)};
  SeriesLength g = grid_size(e, 3, 1000);
  EXPECT_EQ(g.count, 5u * 3u * 4u);
  EXPECT_TRUE(g.exact);
  EXPECT_EQ(grid_size(e, 0, 1000).count, 1u);

  // Above the cap a series is estimated from its span, not added up.
  e[2] = entry(0.1, 0.5, 1e-6);
  g = grid_size(e, 3, 100000);
  EXPECT_FALSE(g.exact);
  EXPECT_NEAR(static_cast<double>(g.count), 15.0 * 400001, 15.0);
  // Counts that overflow saturate.
  AnalysisEntry huge[3] = {entry(0, 1e300, 1), entry(0, 1e300, 1), entry(0, 1, 1)};
  g = grid_size(huge, 3, 10);
  EXPECT_EQ(g.count, UINT64_MAX);
  EXPECT_FALSE(g.exact);
  // A faulty series makes the grid faulty.
  e[1] = entry(1, 2, 0);
  EXPECT_EQ(grid_size(e, 3, 1000).fault, SeriesFault::ZeroStep);
}

}  // namespace
}  // namespace zan
