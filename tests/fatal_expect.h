// What a statement that should end the program through fatal_error ended with, and
// EXPECT_FATAL to check its message in one line.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/fatal_error.h"

namespace zan::test {

struct Fatal {
  bool thrown = false;
  std::string message;  // "" when the statement returned
  int status = 0;       // the exit status it carried
};

/// Runs f and catches the FatalError it ends with.
template <typename F>
Fatal fatal_of(F&& f) {
  try {
    f();
  } catch (const FatalError& e) {
    return Fatal{true, e.what(), e.status};
  }
  return Fatal{};
}

/// The message of the fatal error f ends with, "" when it returns.
template <typename F>
std::string fatal_message(F&& f) {
  return fatal_of(f).message;
}

/// Success when f ends through fatal_error with exactly the message expected; else
/// what it ended with.
template <typename F>
testing::AssertionResult ends_fatally(F&& f, const std::string& expected) {
  const Fatal got = fatal_of(f);
  if (!got.thrown) return testing::AssertionFailure() << "returned without a fatal error";
  if (got.message != expected) {
    return testing::AssertionFailure() << "ended with \"" << got.message << "\", not \"" << expected << "\"";
  }
  return testing::AssertionSuccess();
}

}  // namespace zan::test

/// Expects stmt to end through fatal_error with exactly message; more can be streamed
/// into it as into any EXPECT.
#define EXPECT_FATAL(stmt, message) EXPECT_TRUE(::zan::test::ends_fatally([&] { stmt; }, message))
