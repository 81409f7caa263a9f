// Opening, naming and closing the files a reader is handed.
#pragma once

#include <cstdio>
#include <string>

namespace zan {

/// Opens a regular file for binary reading; nullptr when it is missing, unreadable
/// or not a regular file (a directory, a device).
std::FILE* open_for_reading(const std::string& path);

/// True when a regular file of that name exists.
bool file_exists(const std::string& path);

/// The last path component of a name: the extension rules apply to it alone.
std::string base_name(const std::string& path);

/// Closes a file when its reader leaves, also through a fatal error.
struct FileCloser {
  std::FILE* f;
  ~FileCloser() {
    if (f) std::fclose(f);
  }
};

}  // namespace zan
