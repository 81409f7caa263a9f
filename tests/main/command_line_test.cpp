// The command line: every refusal of an option's value and of a combination, each
// with its sentence, the usage text after it and status 2; the answers that end the
// program at once.
#include <gtest/gtest.h>

#include <string>

#include "tests/session_fixture.h"

namespace zan {
namespace {

using CommandLine = SessionTest;

const char kUsageStart[] = "Usage: zan [--display=auto|terminal|none]";

TEST_F(CommandLine, RefusedValuesAndCombinationsSayWhyWithTheUsage) {
  struct Case {
    const char* args;
    const char* message;
  } cases[] = {
      {"--display=bogus", "zan: unknown display 'bogus'"},
      {"--display", "zan: unknown option '--display'"},  // only --display=KIND
      {"--snapshot", "zan: --snapshot needs a folder"},
      {"--snapshot=", "zan: --snapshot needs a folder"},
      {"--figures ''", "zan: --figures needs a folder"},
      {"--figure-format=gif", "zan: --figure-format is svg, png or pdf"},
      {"--figure-format", "zan: --figure-format is svg, png or pdf"},
      {"--iupac=1", "zan: unknown option '--iupac=1'"},  // a flag takes no value
      {"--import", "zan: --import needs a file name"},
      {"-o", "zan: -o needs a file name"},
      {"--measurement 0", "zan: --measurement needs a measurement number from 1"},
      {"--cycle 2x", "zan: --cycle needs a cycle number from 1"},
      {"--cycle=32768", "zan: --cycle needs a cycle number from 1"},
      {"--jobs 0", "zan: --jobs needs a number of threads from 1 to "},
      {"--fit-starts=0", "zan: --fit-starts needs a number of starts from 1 to "},
      {"--max-runs 0", "zan: --max-runs needs a number of simulations above 0"},
      {"--shard 2/2 revers.mec", "zan: --shard needs K/N with 0 <= K < N <= 1000000"},
      {"--shard 0/2x revers.mec", "zan: --shard needs K/N with 0 <= K < N <= 1000000"},
      {"--unknown", "zan: unknown option '--unknown'"},
      {"revers.mec ee.mec", "zan: only one start-up file may be given"},
      {"-- revers.mec --help", "zan: only one start-up file may be given"},
      {"-o x.sim", "zan: -o goes with --import"},
      {"--import x.csv -o x.txt", "zan: -o needs a name ending in .sim or .prn, not 'x.txt'"},
      {"--import x.csv revers.mec", "zan: --import takes no start-up file"},
      {"--shard 0/2 --merge revers.mec", "zan: --shard and --merge exclude each other"},
      {"--merge", "zan: --shard and --merge need a mechanism FILE"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zan(c.args, ""), 2) << c.args;
    EXPECT_EQ(out.rfind(c.message, 0), 0u) << c.args << "\n" << out;
    EXPECT_NE(out.find(std::string("\n") + kUsageStart), std::string::npos) << c.args << "\n" << out;
  }
}

// --help and --version answer and end at once, whatever follows them; an option
// refused before them ends the program first.
TEST_F(CommandLine, HelpAndVersionEndTheProgramWhereTheyStand) {
  for (const char* args : {"--help", "-h", "-h --bogus"}) {
    EXPECT_EQ(zan(args, ""), 0) << args;
    EXPECT_EQ(out.rfind(kUsageStart, 0), 0u) << args << "\n" << out;
  }
  for (const char* args : {"--version", "-V revers.mec ee.mec"}) {
    EXPECT_EQ(zan(args, ""), 0) << args;
    EXPECT_EQ(out.rfind("ZAN ", 0), 0u) << args << "\n" << out;
    EXPECT_EQ(out.find('\n'), out.size() - 1) << args << "\n" << out;
  }
  EXPECT_EQ(zan("--bogus --help", ""), 2);
  EXPECT_EQ(out.rfind("zan: unknown option '--bogus'", 0), 0u) << out;
}

}  // namespace
}  // namespace zan
