/*
 * Maps row numbers to curve file names and back, and uses the way back to pick which files in the
 * working folder may be deleted.
 */
#include "analysis/curve_files.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>

namespace zan {

std::string curve_file_name(uint64_t n) {
  char name[40];
  std::snprintf(name, sizeof name, "l%07llu.sim", static_cast<unsigned long long>(n));
  return name;
}

uint64_t curve_file_row(const std::string& name) {
  // The shortest name is 12 characters: "l", seven digits and ".sim".
  if (name.size() < 12 || name[0] != 'l' || name.compare(name.size() - 4, 4, ".sim") != 0) return 0;
  uint64_t n = 0;
  for (size_t k = 1; k + 4 < name.size(); ++k) {
    // The bound on n keeps n * 10 + 9 from wrapping around.
    if (name[k] < '0' || name[k] > '9' || n > UINT64_MAX / 10 - 1) return 0;
    n = n * 10 + static_cast<uint64_t>(name[k] - '0');
  }
  // Only the name the grid writes: "l00000001.sim" is somebody else's file.
  return n > 0 && curve_file_name(n) == name ? n : 0;
}

void remove_unlisted_curves(uint64_t lo, uint64_t hi, const std::function<bool(uint64_t)>& listed) {
  DIR* dir = ::opendir(".");
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const uint64_t n = curve_file_row(entry->d_name);
    // Zero marks a name that is no curve file, so it is excluded even when lo is 0.
    if (n >= lo && n <= hi && n > 0 && !listed(n)) ::unlink(entry->d_name);
  }
  ::closedir(dir);
}

}  // namespace zan
