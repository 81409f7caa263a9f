/*
 * Formats a message of any length in two passes, one to measure and one to write, and ends in
 * fatal_error.
 */
#include "import/import_error.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "base/fatal_error.h"

namespace zan {

void import_error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The measuring pass uses up args, so the writing pass needs its own copy.
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::vector<char> buf(n > 0 ? static_cast<size_t>(n) + 1 : 1, '\0');
  if (n > 0) std::vsnprintf(buf.data(), buf.size(), format, again);
  va_end(again);
  // Passed through "%s" so that a percent sign in a file name is printed as it stands.
  fatal_error("%s", buf.data());
}

}  // namespace zan
