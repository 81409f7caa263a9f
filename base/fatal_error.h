// The one way an unrecoverable error ends the program: fatal_error formats its message
// and throws FatalError, which main catches. main leaves graphics, prints the message
// in light red followed by "\n\n\r", restores the terminal and exits with status 1.
#pragma once

#include <stdexcept>
#include <string>

namespace zan {

/// Exit statuses of the program.
constexpr int kExitNormal = 0;     // a session that ended normally, a complete grid, shard or merge
constexpr int kExitFatal = 1;      // a fatal error
constexpr int kExitUsage = 2;      // a command line that cannot be followed
constexpr int kExitUnwritten = 3;  // a result (report, fit log, curve of a grid) not written
constexpr int kExitCut = 4;        // an analysis grid cut short by a key: fewer rows than the grid

struct FatalError : std::runtime_error {
  explicit FatalError(const std::string& message, int exit_status = kExitFatal)
      : std::runtime_error(message), status(exit_status) {}
  int status;  // the program's exit status
};

/// Formats the program's own format text with its one text argument and throws.
[[noreturn]] void fatal_error(const char* format, const char* arg);

/// "Unable to write [path]." for a result that could not be written completely; the
/// program ends with kExitUnwritten, so that a script can tell it from a finished run.
[[noreturn]] void fatal_unwritten(const std::string& path);

}  // namespace zan
