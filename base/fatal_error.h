// The one way an unrecoverable error ends the program: fatal_error formats its message
// and throws FatalError, which main catches. main leaves graphics, prints the message
// in light red followed by "\n\n\r", restores the terminal and exits with status 1.
#pragma once

#include <stdexcept>
#include <string>

namespace zan {

struct FatalError : std::runtime_error {
  explicit FatalError(const std::string& message) : std::runtime_error(message) {}
};

/// Formats the program's own format text with its one text argument and throws.
[[noreturn]] void fatal_error(const char* format, const char* arg);

}  // namespace zan
