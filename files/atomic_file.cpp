#include "files/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "files/file_access.h"

namespace zan {

namespace {

// The stream buffer of a save: most curve files fit whole.
constexpr size_t kStreamBuffer = 32 * 1024;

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
// An empty prefix: the temporaries of every target in the folder.
void remove_stale_temporaries(const std::string& folder, const std::string& prefix) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const size_t tmp = name.rfind(".tmp");
    if (tmp == std::string::npos || (!prefix.empty() && tmp + 4 != prefix.size())) continue;
    const std::string digits = name.substr(tmp + 4);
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

// Files without a name held open by this process, and how many it may hold: a quarter
// of its descriptors, so that a grid on many cores never runs out of them.
std::atomic<int> g_unnamed_open{0};

int unnamed_limit() {
  struct rlimit r {};
  if (::getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return 256;
  return static_cast<int>(std::min<rlim_t>(r.rlim_cur / 4, 4096));
}

// An unnamed file gets its name by a link of its descriptor. linkat with AT_EMPTY_PATH
// names the descriptor itself, which most systems allow only with a privilege
// (CAP_DAC_READ_SEARCH); a link through /proc needs none and costs a path walk more
// (some 4 us a file here). Without /proc, saves take named temporary files.
bool unnamed_files_linkable() {
  static const bool linkable = ::access("/proc/self/fd", X_OK) == 0;
  return linkable;
}

std::atomic<bool> g_empty_path_refused{false};

bool link_descriptor(int fd, const char* target) {
  const bool try_empty_path = !g_empty_path_refused.load(std::memory_order_relaxed);
  if (try_empty_path) {
    if (::linkat(fd, "", AT_FDCWD, target, AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT && errno != EPERM) return false;  // EEXIST among them
  }
  char proc[40];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, proc, AT_FDCWD, target, AT_SYMLINK_FOLLOW) != 0) return false;
  if (try_empty_path) g_empty_path_refused.store(true, std::memory_order_relaxed);
  return true;
}

}  // namespace

void AtomicFile::link_through_proc_for_testing(bool through_proc) { g_empty_path_refused = through_proc; }

void AtomicFile::fail_operation_for_testing(int operation) {
  g_failing_operation = operation;
  g_operations = 0;
}

AtomicFile::~AtomicFile() {
  if (f_) std::fclose(f_);
  if (named_) {
    ::unlink(path_.c_str());  // named early and never placed: dropped
    return;
  }
  if (unnamed_) {
    close_unnamed();  // a file without a name goes with its descriptor
    return;
  }
  if (fd_ >= 0) ::close(fd_);
  if (fd_ >= 0 || finished_) ::unlink(temp_.c_str());
}

bool AtomicFile::open_unnamed() {
  if (!unnamed_files_linkable()) return false;
  if (g_unnamed_open.fetch_add(1) >= unnamed_limit()) {
    g_unnamed_open.fetch_sub(1);
    return false;
  }
  // The umask applies to the mode as for a named file; a file system without unnamed
  // files refuses (EOPNOTSUPP, EISDIR on old systems), and the save takes a name.
  fd_ = ::open(folder_of(path_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    g_unnamed_open.fetch_sub(1);
    return false;
  }
  unnamed_ = true;
  return true;
}

void AtomicFile::close_unnamed() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  unnamed_ = false;
  g_unnamed_open.fetch_sub(1);
}

// Gives the unnamed file the target's name. A target that exists is replaced as a
// named save replaces it: the new file takes its permission bits, is linked under the
// temporary name (this process's own, which no other save of it holds at the time)
// and renamed over it.
bool AtomicFile::link_unnamed() {
  if (link_descriptor(fd_, path_.c_str())) return true;
  if (errno != EEXIST) return false;
  struct stat target;
  if (::stat(path_.c_str(), &target) == 0 && S_ISREG(target.st_mode)) {
    ::fchmod(fd_, target.st_mode & 07777);
  }
  ::unlink(temp_.c_str());
  if (!link_descriptor(fd_, temp_.c_str())) return false;
  if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
    ::unlink(temp_.c_str());
    return false;
  }
  return true;
}

bool AtomicFile::open(const std::string& path, SaveSync sync) {
  path_ = path;
  temp_ = path + ".tmp" + std::to_string(static_cast<long>(::getpid()));
  sync_ = sync;
  if (sync == SaveSync::Each) remove_stale_temporaries(folder_of(path), base_name(path) + ".tmp");
  if (sync == SaveSync::Each || !open_unnamed()) {
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) return false;
    // The replaced file's permission bits, exactly (the umask does not apply to them).
    struct stat target;
    if (::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode)) {
      ::fchmod(fd_, target.st_mode & 07777);
    }
  }
  f_ = ::fopencookie(&fd_, "wb", cookie_io_functions_t{nullptr, write_all, nullptr, keep_open});
  if (!f_) {
    if (unnamed_) {
      close_unnamed();
      return false;
    }
    ::close(fd_);
    fd_ = -1;
    ::unlink(temp_.c_str());
    return false;
  }
  // A curve file of a grid (12.5 KB for a default CV) goes to the system in one write
  // instead of two of the stream's default size: a system call a file less on every
  // worker at once.
  if (g_failing_operation >= 0) {
    std::setvbuf(f_, nullptr, _IONBF, 0);
  } else {
    buffer_ = std::make_unique<char[]>(kStreamBuffer);  // the C library would take its size
    std::setvbuf(f_, buffer_.get(), _IOFBF, kStreamBuffer);
  }
  return true;
}

bool AtomicFile::commit() { return finish() && place(); }

bool AtomicFile::finish() {
  if (!f_) return false;
  bool ok = std::fflush(f_) == 0 && std::ferror(f_) == 0;
  std::fclose(f_);
  f_ = nullptr;
  ok = ok && !injected_failure() && (sync_ != SaveSync::Each || ::fsync(fd_) == 0);
  if (ok && sync_ == SaveSync::Started) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
  if (unnamed_) {
    // Whole, and open until it has its name; the close counts here as for a named file.
    if (!(ok && !injected_failure())) {
      close_unnamed();
      return false;
    }
    finished_ = true;
    return true;
  }
  bool closed;
  if (injected_failure()) {
    ::close(fd_);
    closed = false;
  } else {
    closed = ::close(fd_) == 0;
  }
  fd_ = -1;
  if (!(ok && closed)) {
    ::unlink(temp_.c_str());
    return false;
  }
  finished_ = true;
  return true;
}

bool AtomicFile::name_if_free() {
  if (!finished_ || sync_ == SaveSync::Each) return false;
  if (unnamed_) {
    if (!link_descriptor(fd_, path_.c_str())) return false;
    close_failed_ = ::close(fd_) != 0;
    fd_ = -1;
    close_unnamed();
  } else if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE) != 0) {
    return false;  // EEXIST, or a file system that cannot refuse to replace
  }
  finished_ = false;
  named_ = true;
  return true;
}

bool AtomicFile::place() {
  if (named_) {
    named_ = false;
    if (!close_failed_) return true;
    ::unlink(path_.c_str());  // the name was free before: nothing is lost
    return false;
  }
  if (!finished_) return false;
  finished_ = false;
  if (unnamed_) {
    const bool linked = !injected_failure() && link_unnamed();
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    close_unnamed();
    return linked && closed;
  }
  if (injected_failure() || std::rename(temp_.c_str(), path_.c_str()) != 0) {
    ::unlink(temp_.c_str());
    return false;
  }
  return sync_ != SaveSync::Each || sync_folder(path_);
}

void remove_stale_temporaries_in(const std::string& folder) { remove_stale_temporaries(folder, ""); }

}  // namespace zan
