// A lock on a folder's results held through a lock file: one process (or, shared, a
// group of processes that write apart from each other) writes there at a time.
#pragma once

#include <string>

namespace zan {

/// An advisory lock (flock) on a lock file. The system releases it on any exit of
/// the process, a kill included, so it is never left held by a process that is gone.
///
/// The file holds the pid of the last process that took the lock (a line of decimal
/// digits), so that a process refused can name the one at work. It is removed when
/// the last holder lets go; a taker that finds it removed under its lock starts
/// again on the new file, so the name always leads to the one lock in force.
class FileLock {
 public:
  enum class Mode { Exclusive, Shared };
  enum class Outcome { Taken, Held, Failed };

  FileLock() = default;
  ~FileLock();  // lets go
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  /// Takes the lock without waiting. Held: another process holds it in a mode that
  /// excludes this one (holder() names it when it can); Failed: the file cannot be
  /// made or locked.
  Outcome take(const std::string& path, Mode mode);

  /// The pid in the file of a lock found held, 0 when it is not known or that process
  /// no longer runs (a shared holder that has let go while others go on).
  long holder() const { return holder_; }

 private:
  int fd_ = -1;
  std::string path_;
  Mode mode_ = Mode::Exclusive;
  long holder_ = 0;
};

}  // namespace zan
