/*
 * Checks the fatal-error test helpers on small lambdas that end fatally or return, reading their
 * verdicts and messages as plain values.
 */
#include "tests/fatal_expect.h"

#include <gtest/gtest.h>

namespace zan {
namespace {

// The helper itself fails where it must: a statement that returns, another message.
TEST(FatalExpect, FailsOnAReturnOrAnotherMessage) {
  EXPECT_TRUE(test::ends_fatally([] { fatal_error("Wrong file [%s].", "a"); }, "Wrong file [a]."));
  // Kept in a variable because the failed result is what is wanted here; asserting it directly
  // would fail this test.
  const testing::AssertionResult returned = test::ends_fatally([] {}, "Wrong file [a].");
  EXPECT_FALSE(returned);
  EXPECT_STREQ(returned.message(), "returned without a fatal error");
  const testing::AssertionResult other =
      test::ends_fatally([] { fatal_error("Other [%s].", "b"); }, "Wrong file [a].");
  EXPECT_FALSE(other);
  EXPECT_STREQ(other.message(), "ended with \"Other [b].\", not \"Wrong file [a].\"");
  // Thrown directly to pick the exit status, which must come through along with the thrown flag.
  const test::Fatal f = test::fatal_of([] { throw FatalError("Unable to write [x].", kExitUnwritten); });
  EXPECT_TRUE(f.thrown);
  EXPECT_EQ(f.status, kExitUnwritten);
  EXPECT_EQ(test::fatal_message([] {}), "");
}

}  // namespace
}  // namespace zan
