#include <gtest/gtest.h>

#include "app/app.h"
#include "fit/range_editor.h"
#include "platform/test_presenter.h"

namespace zan {
namespace {

class RangeEditorTest : public ::testing::Test {
 protected:
  RangeEditorTest() : app(platform) {
    platform.attach(&keys);
    app.model.curves.nexp = 100;
    for (int i = 0; i < 100; ++i) {
      app.model.curves.epot[i] = static_cast<int16_t>(-2 * i);
      app.model.curves.iexp[i] = static_cast<float>(i) * 1e-8f;
    }
    app.model.ranges.nranges = 1;
    app.model.ranges.lo[0] = 0;
    app.model.ranges.hi[0] = 100;
  }
  void press_any() { keys.keys(" "); }  // leaves the help text

  Platform platform;
  TestPresenter keys;
  App app;
  FitRange& f = app.model.ranges;
};

TEST_F(RangeEditorTest, HelpTextAndLimitsByKeys) {
  press_any();
  keys.extended(75);   // Left at point 0: the last point
  keys.keys("h");      // hi = 99
  keys.extended(77);   // Right at the last point: point 0
  keys.extended(116);  // Ctrl+Right: 10
  keys.keys("L");      // lo = 10
  keys.keys("\x1b");
  edit_range(app, 0);
  EXPECT_EQ(f.lo[0], 10);
  EXPECT_EQ(f.hi[0], 99);
  EXPECT_EQ(keys.bells(), 0);
  EXPECT_EQ(platform.console.row_text(1).substr(0, 67),
            "You are modifying the optimization range No.  1 [lo:   0, hi: 100].");
  EXPECT_EQ(platform.console.row_text(6).substr(0, 33), "\xFE <\xC4 and \xC4>      move of 1 point.");
  EXPECT_FALSE(platform.graphics.active());
}

TEST_F(RangeEditorTest, EscRingsWhileARangeIsInverted) {
  f.lo[0] = 50;
  f.hi[0] = 20;
  press_any();
  keys.keys("\x1b");   // refused: lo > hi
  keys.keys("x");      // an unassigned key rings too
  keys.extended(116);  // 10 ... cursor starts at lo = 50 -> 60
  keys.keys("H");      // hi = 60 > lo
  keys.keys("\x1b");
  edit_range(app, 0);
  EXPECT_EQ(keys.bells(), 2);
  EXPECT_EQ(f.hi[0], 60);
  EXPECT_EQ(keys.keys_left(), 0u);
}

TEST_F(RangeEditorTest, InsertDeleteAndSelect) {
  Console& con = platform.console;
  f.nranges = 3;
  f.lo[1] = 5;
  f.hi[1] = 6;
  f.lo[2] = 7;
  f.hi[2] = 8;
  add_range(f, 100, 1, con);
  EXPECT_EQ(f.nranges, 4);
  EXPECT_EQ(f.lo[1], 0);
  EXPECT_EQ(f.hi[1], 100);
  EXPECT_EQ(f.lo[2], 5);
  EXPECT_EQ(f.lo[3], 7);
  f.nranges = 10;
  add_range(f, 100, 0, con);
  EXPECT_EQ(f.nranges, 10);
  EXPECT_EQ(keys.bells(), 1);

  FitRange one;
  one.nranges = 1;
  one.lo[0] = 3;
  int r = 0;
  delete_range(one, r);
  EXPECT_EQ(one.nranges, 0);
  EXPECT_EQ(r, 0);

  // Alt+2 selects the second range only when it exists; Alt+0 the tenth.
  f.nranges = 2;
  f.lo[0] = 0;
  f.hi[0] = 100;
  f.lo[1] = 30;
  f.hi[1] = 40;
  press_any();
  keys.extended(121);  // Alt+2: range 2, cursor at its lo 30
  keys.extended(77);   // 31
  keys.keys("h");
  keys.extended(129);  // Alt+0: no tenth range, bell
  keys.keys("\x1b");
  edit_range(app, 0);
  EXPECT_EQ(f.hi[1], 31);
  EXPECT_EQ(keys.bells(), 2);
}

}  // namespace
}  // namespace zan
