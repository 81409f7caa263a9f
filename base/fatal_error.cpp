/*
 * Builds the message text and throws it as a FatalError.
 */
#include "base/fatal_error.h"

#include <cstdio>
#include <vector>

namespace zan {

void fatal_error(const char* format, const char* arg) {
  // This pass only measures, so text of any length fits; a failed format gives an empty message.
  int n = std::snprintf(nullptr, 0, format, arg);
  std::vector<char> buf(n > 0 ? static_cast<size_t>(n) + 1 : 1);
  if (n > 0) std::snprintf(buf.data(), buf.size(), format, arg);
  throw FatalError(std::string(buf.data(), n > 0 ? static_cast<size_t>(n) : 0));
}

void fatal_unwritten(const std::string& path) {
  throw FatalError("Unable to write [" + path + "].", kExitUnwritten);
}

}  // namespace zan
