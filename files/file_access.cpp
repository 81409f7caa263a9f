/*
 * Checks with stat that a path names a regular file before opening or reporting it, and cuts names
 * to their last component.
 */
#include "files/file_access.h"

#include <sys/stat.h>

namespace zan {

std::FILE* open_for_reading(const std::string& path) {
  struct stat st;
  // fopen alone can succeed on a directory.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  return std::fopen(path.c_str(), "rb");
}

bool file_exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string base_name(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace zan
