#include "files/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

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

namespace {

// The fault injected by tests: the number of the operation that fails, and the count
// of operations so far.
int g_failing_operation = -1;
int g_operations = 0;

// True when this write-side operation is the one a test asked to fail.
bool injected_failure() {
  if (g_failing_operation < 0) return false;
  if (g_operations++ != g_failing_operation) return false;
  errno = ENOSPC;
  return true;
}

// The stream of a temporary file writes through these, so that every write reaches
// the system whole or is reported.
ssize_t write_all(void* cookie, const char* buf, size_t size) {
  const int fd = *static_cast<int*>(cookie);
  if (injected_failure()) return 0;  // 0: nothing written, the stream's error flag is set
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, buf + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return static_cast<ssize_t>(done);  // short: the stream reports an error
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

// The descriptor is closed by commit() or the destructor, not by the stream.
int keep_open(void*) { return 0; }

// The folder that holds a path, for opening and syncing it.
std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Removes NAME.tmpPID files of this target whose process no longer runs: a save
// killed between creating its temporary file and the rename left them behind. A
// file of a process that still runs (a save under way) is left alone.
void remove_stale_temporaries(const std::string& path) {
  const std::string folder = folder_of(path);
  const std::string prefix = base_name(path) + ".tmp";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = name.substr(prefix.size());
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const long pid = std::strtol(digits.c_str(), nullptr, 10);
    if (pid <= 0 || pid == static_cast<long>(::getpid())) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    ::unlink((folder + "/" + name).c_str());
  }
  ::closedir(dir);
}

// Syncs the folder, so that the rename itself survives a crash. File systems that
// cannot sync a folder say EINVAL; that is no failure of the save.
bool sync_folder(const std::string& path) {
  const int fd = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = !injected_failure();
  if (ok && ::fsync(fd) != 0) ok = errno == EINVAL;
  ::close(fd);
  return ok;
}

}  // namespace

void AtomicFile::fail_operation_for_testing(int operation) {
  g_failing_operation = operation;
  g_operations = 0;
}

AtomicFile::~AtomicFile() {
  if (f_) std::fclose(f_);
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temp_.c_str());
  }
}

bool AtomicFile::open(const std::string& path) {
  path_ = path;
  temp_ = path + ".tmp" + std::to_string(static_cast<long>(::getpid()));
  remove_stale_temporaries(path);
  fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) return false;
  // The replaced file's permission bits, exactly (the umask does not apply to them).
  struct stat target;
  if (::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode)) {
    ::fchmod(fd_, target.st_mode & 07777);
  }
  f_ = ::fopencookie(&fd_, "wb", cookie_io_functions_t{nullptr, write_all, nullptr, keep_open});
  if (!f_) {
    ::close(fd_);
    fd_ = -1;
    ::unlink(temp_.c_str());
    return false;
  }
  if (g_failing_operation >= 0) std::setvbuf(f_, nullptr, _IONBF, 0);
  return true;
}

bool AtomicFile::commit() {
  if (!f_) return false;
  bool ok = std::fflush(f_) == 0 && std::ferror(f_) == 0;
  std::fclose(f_);
  f_ = nullptr;
  ok = ok && !injected_failure() && ::fsync(fd_) == 0;
  bool closed;
  if (injected_failure()) {
    ::close(fd_);
    closed = false;
  } else {
    closed = ::close(fd_) == 0;
  }
  fd_ = -1;
  ok = ok && closed;
  ok = ok && !injected_failure() && std::rename(temp_.c_str(), path_.c_str()) == 0;
  if (!ok) {
    ::unlink(temp_.c_str());
    return false;
  }
  return sync_folder(path_);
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

#include <cmath>
#include <cstring>

#include "base/scan_fields.h"
#include "model/curves.h"

namespace zan {

void put_float_le(std::FILE* f, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  unsigned char b[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                        static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
  std::fwrite(b, 1, sizeof b, f);
}

float get_float_le(const unsigned char* p) {
  uint32_t bits = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                  static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

bool volts_to_mv(double volts, int16_t& mv) {
  double r = std::floor(volts * 1000.0 + 0.5);
  if (!(r >= INT16_MIN && r <= INT16_MAX)) return false;
  mv = static_cast<int16_t>(r);
  return true;
}

std::string rest_of(std::FILE* f) {
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  return text;
}

bool read_binary_blocks(std::FILE* f, CurveBuffers& c) {
  const int n = c.nexp;
  std::string block(static_cast<size_t>(8) * n, '\0');
  if (std::fread(block.data(), 1, block.size(), f) != block.size()) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(block.data());
  for (int i = 0; i < n; ++i) {
    const float current = get_float_le(p + 4 * i);
    if (!std::isfinite(current)) return false;
    c.iexp[i] = current;
    if (!volts_to_mv(get_float_le(p + 4 * (n + i)), c.epot[i])) return false;
    c.eexp[i] = c.epot[i];
  }
  c.eexp_known = 1;
  return true;
}

bool read_text_rows(std::FILE* f, CurveBuffers& c) {
  const std::string data = rest_of(f);
  ScanFields in(data.c_str());
  for (int i = 0; i < c.nexp; ++i) {
    float current = 0, volts = 0, skipped = 0;
    const int before = in.count();
    in.real(current).real(volts);
    if (in.count() != before + 2) return false;
    in.real(skipped);
    c.iexp[i] = current;
    if (!volts_to_mv(volts, c.epot[i])) return false;
    c.eexp[i] = c.epot[i];
  }
  c.eexp_known = 1;
  return true;
}

}  // namespace zan
