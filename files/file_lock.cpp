#include "files/file_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace zan {

namespace {

// The pid written in the lock file, 0 when there is none or its process is gone.
long pid_in(int fd) {
  char buf[24] = {};
  const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  if (n <= 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(buf, &end, 10);
  if (pid <= 0 || end == buf) return 0;
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return 0;
  return pid;
}

// Whether fd is still the file that path names: a holder that let go may have
// removed it between this process's open and its lock.
bool still_named(int fd, const std::string& path) {
  struct stat held, named;
  return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

}  // namespace

FileLock::Outcome FileLock::take(const std::string& path, Mode mode) {
  path_ = path;
  mode_ = mode;
  holder_ = 0;
  // Each round that finds the file removed under it follows a holder that let go: a
  // few are plenty, a bound keeps a file system that never settles from spinning.
  for (int round = 0; round < 100; ++round) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return Outcome::Failed;
    if (::flock(fd, (mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
      const bool held = errno == EWOULDBLOCK;
      if (held) holder_ = pid_in(fd);
      ::close(fd);
      return held ? Outcome::Held : Outcome::Failed;
    }
    if (!still_named(fd, path)) {
      ::close(fd);
      continue;
    }
    fd_ = fd;
    char pid[24];
    const int n = std::snprintf(pid, sizeof pid, "%ld\n", static_cast<long>(::getpid()));
    // The pid only names the holder to a process refused: a lock whose pid could not
    // be written is held all the same. It is written over what the file held, then the
    // file is cut to its length (a reader meanwhile reads the new pid first): ext4
    // writes a file emptied and written again out to the disk when it is closed, as a
    // file being replaced, and the removal then frees its block, which held the close at
    // the end of every grid back by 0.3-0.9 ms.
    const bool named = ::pwrite(fd_, pid, static_cast<size_t>(n), 0) == n && ::ftruncate(fd_, n) == 0;
    (void)named;
    return Outcome::Taken;
  }
  return Outcome::Failed;
}

FileLock::~FileLock() {
  if (fd_ < 0) return;
  // The last holder removes the file. A shared holder is the last when it can take
  // the lock alone; the file goes while the lock is still held, so that nobody can
  // take a lock on it that the name no longer leads to.
  if (mode_ == Mode::Exclusive || ::flock(fd_, LOCK_EX | LOCK_NB) == 0) ::unlink(path_.c_str());
  ::close(fd_);
}

}  // namespace zan
