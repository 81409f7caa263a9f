#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>

#include "base/fatal_error.h"
#include "platform/platform.h"
#include "platform/test_presenter.h"
#include "tests/fatal_expect.h"

namespace zan {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest() { platform.attach(&keys); }
  std::string row(int r) { return con.row_text(r); }
  // The text of a row without its trailing blanks.
  std::string trimmed(int r) {
    std::string s = row(r);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }

  Platform platform;
  TestPresenter keys;
  Console& con = platform.console;
};

TEST_F(ConsoleTest, WrapsAtColumn80) {
  con.put_text(std::string(79, 'a') + "bc");
  EXPECT_EQ(row(1), std::string(79, 'a') + "b");
  EXPECT_EQ(trimmed(2), "c");
  EXPECT_EQ(con.where_x(), 2);
  EXPECT_EQ(con.where_y(), 2);
  // Exactly 80 characters leave the cursor at the start of the next row.
  con.goto_xy(1, 5);
  con.put_text(std::string(80, 'x'));
  EXPECT_EQ(con.where_x(), 1);
  EXPECT_EQ(con.where_y(), 6);
}

TEST_F(ConsoleTest, ScrollsAtTheBottom) {
  for (int r = 1; r <= 25; ++r) {
    con.goto_xy(1, r);
    con.print("row %d", r);
  }
  con.put_text("\r\nnew");
  EXPECT_EQ(trimmed(1), "row 2");
  EXPECT_EQ(trimmed(24), "row 25");
  EXPECT_EQ(trimmed(25), "new");
  EXPECT_EQ(con.where_y(), 25);
  // Wrapping on the bottom row scrolls too.
  con.goto_xy(80, 25);
  con.put_text("!z");
  EXPECT_EQ(trimmed(24), "new" + std::string(76, ' ') + "!");
  EXPECT_EQ(trimmed(25), "z");
  EXPECT_EQ(trimmed(1), "row 3");
}

TEST_F(ConsoleTest, CarriageReturnAndLineFeed) {
  con.put_text("abc\ndef");  // LF keeps the column
  EXPECT_EQ(trimmed(1), "abc");
  EXPECT_EQ(trimmed(2), "   def");
  con.put_text("\rX");  // CR returns to column 1 of the same row
  EXPECT_EQ(trimmed(2), "X  def");
  con.put_text("\r\nY\a");
  EXPECT_EQ(trimmed(3), "Y");
  EXPECT_EQ(keys.bells(), 1);  // BEL rings and takes no cell
  EXPECT_EQ(con.where_x(), 2);
}

TEST_F(ConsoleTest, ColoursBlinkAndBackground) {
  con.text_background(0);
  con.text_color(143);  // white + blink, the warnings' colour
  EXPECT_EQ(con.attribute(), 0x8F);
  con.put_text("W");
  con.text_background(7);
  con.text_color(0);  // black on light grey: the point-count line
  EXPECT_EQ(con.attribute(), 0x70);
  con.put_text("N");
  con.text_background(1);
  con.text_color(14 + 16);  // only the low four bits are a colour
  EXPECT_EQ(con.attribute(), 0x1E);
  EXPECT_EQ(con.cell(1, 1).attr, 0x8F);
  EXPECT_EQ(con.cell(2, 1).attr, 0x70);
  // The screen is cleared in the current attribute.
  con.clear_screen();
  EXPECT_EQ(con.cell(40, 13).attr, 0x1E);
  EXPECT_EQ(con.cell(40, 13).ch, ' ');
  EXPECT_EQ(con.where_x(), 1);
  EXPECT_EQ(con.where_y(), 1);
}

TEST_F(ConsoleTest, ClearToEndOfLineKeepsTheCursor) {
  con.put_text("0123456789");
  con.goto_xy(4, 1);
  con.text_background(2);
  con.clear_eol();
  EXPECT_EQ(trimmed(1), "012");
  EXPECT_EQ(con.cell(80, 1).attr, 0x27);
  EXPECT_EQ(con.cell(3, 1).attr, 0x07);
  EXPECT_EQ(con.where_x(), 4);
  EXPECT_EQ(con.where_y(), 1);
}

TEST_F(ConsoleTest, GotoIsClippedToTheScreen) {
  struct Case {
    int col, row, x, y;
  } cases[] = {
      {0, 0, 1, 1}, {-5, 30, 1, 25}, {81, 26, 80, 25}, {40, 12, 40, 12}, {100, -1, 80, 1},
  };
  for (const Case& c : cases) {
    con.goto_xy(c.col, c.row);
    EXPECT_EQ(con.where_x(), c.x) << c.col << "," << c.row;
    EXPECT_EQ(con.where_y(), c.y) << c.col << "," << c.row;
  }
}

TEST_F(ConsoleTest, StandardOutputTurnsLineFeedIntoCrLf) {
  con.put_text("abc");
  con.put_stdout("Y\nZ");
  EXPECT_EQ(trimmed(1), "abcY");
  EXPECT_EQ(trimmed(2), "Z");  // with put_text it would stand in column 5
}

TEST_F(ConsoleTest, ReadLineEchoesAndHandlesBackspace) {
  con.put_text("-> ");
  keys.keys("ab\bc");
  keys.extended(75);  // Left: no editing keys in a line, it is dropped
  keys.line("d");
  EXPECT_EQ(con.read_line(), "acd");
  EXPECT_EQ(trimmed(1), "-> acd");
  EXPECT_EQ(con.where_x(), 1);  // Enter echoes CR LF
  EXPECT_EQ(con.where_y(), 2);
  // Backspace on an empty line leaves the prompt alone.
  con.put_text("? ");
  keys.keys("\b\bx\x7f");
  keys.line("y");
  EXPECT_EQ(con.read_line(), "y");
  EXPECT_EQ(trimmed(2), "? y");
}

TEST_F(ConsoleTest, ReadLineKeepsTheCallersLength) {
  keys.line("abcdefghij");
  keys.line("next");
  EXPECT_EQ(con.read_line(4), "abcd");  // the rest of the line is discarded
  EXPECT_EQ(trimmed(1), "abcd");
  EXPECT_EQ(con.read_line(), "next");  // and does not reach the next read
  keys.line(std::string(200, 'q'));
  EXPECT_EQ(con.read_line(79), std::string(79, 'q'));
  EXPECT_EQ(keys.keys_left(), 0u);
}

TEST_F(ConsoleTest, ReadKeyGivesAnExtendedKeyAsZeroThenItsCode) {
  keys.extended(115);
  keys.keys("\x1b");
  EXPECT_EQ(con.read_key(), 0);
  EXPECT_TRUE(con.key_waiting());  // the code is waiting even on a headless script
  EXPECT_EQ(con.read_key(), 115);
  EXPECT_FALSE(con.key_waiting());
  EXPECT_EQ(con.read_key(), 27);
  EXPECT_EQ(trimmed(1), "");  // no echo
}

TEST_F(ConsoleTest, ABareZeroIsNoKey) {
  // It would otherwise pass for the first half of an extended key and swallow 'y'.
  keys.keys(std::string("\0y", 2));
  EXPECT_EQ(con.read_key(), 'y');
}

TEST_F(ConsoleTest, EndOfInputEndsTheProgram) {
  for (int lines = 0; lines < 2; ++lines) {
    keys.keys("partial");
    if (lines) {
      EXPECT_FATAL(con.read_line(), "Input ended [stdin].");
    } else {
      EXPECT_FATAL(for (;;) con.read_key(), "Input ended [stdin].");
    }
  }
}

}  // namespace
}  // namespace zan
