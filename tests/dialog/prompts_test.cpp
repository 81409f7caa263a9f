#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/fatal_error.h"
#include "dialog/prompts.h"
#include "platform/platform.h"
#include "platform/test_presenter.h"
#include "tests/fatal_expect.h"

namespace zan {
namespace {

class PromptsTest : public ::testing::Test {
 protected:
  // Both members exist by the time this body runs, so keys can be attached although it is declared
  // after platform.
  PromptsTest() { platform.attach(&keys); }
  std::string row(int r) { return platform.console.row_text(r); }

  Platform platform;
  TestPresenter keys;
  Console& con = platform.console;
};

TEST_F(PromptsTest, AskLetterBuildsTheChoiceAndIgnoresOtherKeys) {
  keys.keys("x");
  keys.extended(80);  // Down arrow: its code is 'P', still no answer
  keys.keys("y");
  EXPECT_EQ(ask_letter(con, "Save", "YNP"), 'Y');
  // The 18 characters are 15 of prompt and answer plus three blanks, so neither rejected key left
  // an echo.
  EXPECT_EQ(row(1).substr(0, 18), "Save (Y/N/P)? Y   ");
  // The echo goes through the standard output stream: LF arrives as CR LF.
  EXPECT_EQ(con.where_x(), 1);
  EXPECT_EQ(con.where_y(), 2);
  EXPECT_EQ(keys.keys_left(), 0u);
}

TEST_F(PromptsTest, AskLetterWithTwoLetters) {
  keys.keys("n");
  EXPECT_EQ(ask_letter(con, "Go on", "YN"), 'N');
  EXPECT_EQ(row(1).substr(0, 14), "Go on (Y/N)? N");
}

TEST_F(PromptsTest, AskFilenameWithAnExtension) {
  struct Case {
    const char* typed;
    int index;
    const char* expect;
  } cases[] = {
      {"results", 3, "results.sim"},
      {"revers_sr01", 3, "revers_sr01.sim"},  // a save name is not cut to 8 characters
      {"  two words", 1, "two.mec"},
      {"fitlog", 5, "fitlog.log"},
  };
  for (const auto& c : cases) {
    keys.line(c.typed);
    EXPECT_EQ(ask_filename(con, c.index), c.expect) << c.typed;
  }
  EXPECT_NE(row(1).find("Enter filename (don't add .sim): results"), std::string::npos);
  // The whole typed word, up to the 79 characters of a line.
  keys.line(std::string(79, 'w'));
  EXPECT_EQ(ask_filename(con, 4), std::string(79, 'w') + ".prn");
}

// An empty line (or blanks) would name the hidden file ".prn": the prompt comes again.
TEST_F(PromptsTest, AskFilenameAsksAgainForAnEmptyName) {
  keys.line("");
  keys.line("   ");
  keys.line("curve");
  EXPECT_EQ(ask_filename(con, 4), "curve.prn");
  EXPECT_EQ(keys.keys_left(), 0u);
  int prompts = 0;
  // rfind from position 0 matches only at the row's start, so each row adds 0 or 1.
  for (int r = 1; r <= 25; ++r) prompts += row(r).rfind("Enter filename (don't add .prn): ", 0) == 0;
  EXPECT_EQ(prompts, 3);
}

TEST_F(PromptsTest, AskFilenameWithoutExtension) {
  keys.line("   data.dat   second");
  EXPECT_EQ(ask_filename(con, 0), "data.dat");
  keys.line("abcdefghijklmnop");
  EXPECT_EQ(ask_filename(con, 0), "abcdefghijkl");  // 12 characters
  keys.line("");
  // Index 0 accepts an empty name at once, where index 4 above prompts again.
  EXPECT_EQ(ask_filename(con, 0), "");
  keys.line(std::string(200, 'q'));  // a 200-character line is cut, never overflows
  EXPECT_EQ(ask_filename(con, 0), std::string(12, 'q'));
}

class OfferFileTest : public PromptsTest {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's directory.
    dir = std::filesystem::temp_directory_path() / ("zan_offer_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    path = (dir / "abc.fit").string();
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // test looks for it.
    std::ofstream(path) << "x";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
  std::string path;
};

TEST_F(OfferFileTest, MissingFileIsSilent) {
  std::string name = (dir / "none.fit").string();
  EXPECT_FALSE(offer_file(con, name));
  EXPECT_EQ(row(1), std::string(80, ' '));
  std::string directory = dir.string();  // a directory is no file to load
  EXPECT_FALSE(offer_file(con, directory));
}

TEST_F(OfferFileTest, YesOtherNone) {
  // A copy, because offer_file replaces its argument when another name is typed.
  std::string name = path;
  keys.keys("Y");
  EXPECT_TRUE(offer_file(con, name));
  EXPECT_EQ(name, path);
  EXPECT_NE(row(1).find("File [" + path + "] exists."), std::string::npos);
  EXPECT_NE(row(2).find("Do you want to load this, other or none (Y/O/N)? Y"), std::string::npos);

  keys.keys("n");
  EXPECT_FALSE(offer_file(con, name));

  keys.keys("o");
  keys.line("other");
  EXPECT_TRUE(offer_file(con, name));
  EXPECT_EQ(name, "other.fit");  // not tested for existence
  // Each of the three offers fills two rows, 1 to 6, so the filename prompt lands on row 7.
  EXPECT_NE(row(7).find("Enter filename (don't add .fit): other"), std::string::npos);
}

TEST(FatalError, FormatsItsOneArgument) {
  EXPECT_FATAL(fatal_error("Unable to read mechanism file [%s].", "x.mec"),
               "Unable to read mechanism file [x.mec].");
}

TEST_F(PromptsTest, EndOfInputEndsThroughTheFatalPath) {
  EXPECT_FATAL(ask_letter(con, "Q", "YN"), "Input ended [stdin].");
}

}  // namespace
}  // namespace zan
