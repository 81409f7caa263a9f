#include "platform/terminal_report.h"

#include <gtest/gtest.h>

namespace zan {
namespace {

TEST(TerminalReport, SixelFromTheDeviceAttributes) {
  const struct {
    const char* reply;
    bool sixel;
  } cases[] = {
      {"\033[?62;4;6;22c", true},  // VT220 class with sixel
      {"\033[?63;1;2;4c", true},   // sixel as the last extension
      {"\033[?64;1;2;6;9;15;18;21;22c", false},
      {"\033[?1;2c", false},  // a VT100
      {"\033[?4;2c", false},  // 4 as the class, not an extension
      {"\033[?6c", false},    // the Linux console
      {"\033[?62;14;4c", true},
      {"\033[?62;44c", false},
  };
  for (const auto& c : cases) {
    TerminalReport r;
    EXPECT_TRUE(parse_terminal_report(c.reply, r)) << c.reply + 1;
    EXPECT_EQ(r.sixel, c.sixel) << c.reply + 1;
    EXPECT_EQ(r.typed, "");
  }
}

TEST(TerminalReport, AreaSizeTypedKeysAndUnfinishedReplies) {
  TerminalReport r;
  EXPECT_TRUE(parse_terminal_report("x\033[4;480;800t\033[?62;4c", r));
  EXPECT_EQ(r.area_height, 480);
  EXPECT_EQ(r.area_width, 800);
  EXPECT_TRUE(r.sixel);
  EXPECT_EQ(r.typed, "x");

  TerminalReport partial;
  EXPECT_FALSE(parse_terminal_report("ab\033[4;480;800t\033[?62;4", partial));
  EXPECT_EQ(partial.area_width, 800);
  EXPECT_EQ(partial.typed, "ab");
  EXPECT_FALSE(partial.sixel);

  TerminalReport odd;  // a size that is no size is not taken
  EXPECT_FALSE(parse_terminal_report("\033[4;0;800t\033[4;;t", odd));
  EXPECT_EQ(odd.area_width, 0);
  EXPECT_EQ(odd.area_height, 0);
}

}  // namespace
}  // namespace zan
