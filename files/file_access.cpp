/*
 * Opens and tests regular files, and takes names apart to tell what kind of file they mean.
 * extension_of and with_extension both find the extension through extension_dot, and kind_of goes
 * by extension_of, so the three agree on where it starts.
 */
#include "files/file_access.h"

#include <sys/stat.h>

#include <cctype>
#include <cstring>

namespace zan {

std::FILE* open_for_reading(const std::string& path) {
  struct stat st;
  // The type is tested before fopen, since opening a FIFO would wait for a writer and Linux opens
  // a directory for reading without an error.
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

namespace {

// Position of the first "." of the last path component, or npos.
size_t extension_dot(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  // Starting past the slash keeps a dotted folder out of it: "runs.v2/a" has no extension.
  return name.find('.', slash == std::string::npos ? 0 : slash + 1);
}

bool equals_ignoring_case(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace

std::string extension_of(const std::string& name) {
  const size_t dot = extension_dot(name);
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string with_extension(const std::string& name, const char* ext) {
  const size_t dot = extension_dot(name);
  return (dot == std::string::npos ? name : name.substr(0, dot)) + ext;
}

FileKind kind_of(const std::string& name) {
  if (name.empty()) return FileKind::Keyboard;
  // The whole extension must match: "a.tar.sim" gives ".tar.sim" and so counts as M270.
  const std::string ext = extension_of(name);
  if (equals_ignoring_case(ext, ".mec")) return FileKind::Mechanism;
  if (equals_ignoring_case(ext, ".fit")) return FileKind::Fit;
  if (equals_ignoring_case(ext, ".prn")) return FileKind::Ascii;
  if (equals_ignoring_case(ext, ".sim")) return FileKind::Sim;
  return FileKind::M270;
}

}  // namespace zan
