// Opening, naming and closing the files a reader is handed.
#pragma once

#include <cstdio>
#include <string>

#include "model/file_kind.h"

namespace zan {

/// Opens a regular file for binary reading; nullptr when it is missing, unreadable
/// or not a regular file (a directory, a device).
std::FILE* open_for_reading(const std::string& path);

/// True when a regular file of that name exists.
bool file_exists(const std::string& path);

/// The last path component of a name: the extension rules apply to it alone.
std::string base_name(const std::string& path);

/// The text from the first "." of the last path component, as written, or "" when it
/// has none: "runs.v2/a.tar.SIM" gives ".tar.SIM".
std::string extension_of(const std::string& name);

/// The name with its extension replaced by ext, or with ext appended when it has none.
std::string with_extension(const std::string& name, const char* ext);

/// What a file is by its extension, in any case: ".mec", ".fit", ".prn", ".sim", and
/// any other (none included) an M270 file; the empty name is the keyboard. Readers,
/// writers and the command line all go by it, so a name is read as what it is written as.
FileKind kind_of(const std::string& name);

/// Closes a file when its reader leaves, also through a fatal error.
struct FileCloser {
  std::FILE* f;
  ~FileCloser() {
    if (f) std::fclose(f);
  }
};

}  // namespace zan
