#include "files/file_io.h"

#include <cstdio>
#include <unistd.h>

namespace zan {

bool read_file_line(std::FILE* f, std::string& line) {
  line.clear();
  while (line.size() < 79) {
    int c = std::fgetc(f);
    if (c == EOF) break;
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !line.empty();
}

AtomicFile::~AtomicFile() {
  if (f_) {
    std::fclose(f_);
    std::remove(temp_.c_str());
  }
}

bool AtomicFile::open(const std::string& path) {
  path_ = path;
  temp_ = path + ".tmp" + std::to_string(static_cast<long>(getpid()));
  f_ = std::fopen(temp_.c_str(), "wb");
  return f_ != nullptr;
}

bool AtomicFile::commit() {
  if (!f_) return false;
  bool ok = std::ferror(f_) == 0;
  ok = (std::fclose(f_) == 0) && ok;
  f_ = nullptr;
  if (ok) ok = std::rename(temp_.c_str(), path_.c_str()) == 0;
  if (!ok) std::remove(temp_.c_str());
  return ok;
}

}  // namespace zan

#include <sys/stat.h>

namespace zan {

std::FILE* open_for_reading(const std::string& path) {
  struct stat st;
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
