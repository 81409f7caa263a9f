// One writer of a folder's grid outputs at a time. A whole grid and a merge write
// "logout" and every l%07d.sim: each holds the folder alone ("logout.lock",
// exclusive). The shards of a grid write apart from each other (their own partial
// report, their own range of curve files), so they share the folder lock and each
// holds its own shard number alone ("logout.K-of-N.lock"). The locks go with the
// process, however it ends.
#pragma once

#include "files/file_lock.h"

namespace zan {

struct GridOptions;

class GridLock {
 public:
  /// Takes the locks of the run the options describe; a run refused ends through
  /// fatal_error naming the process at work.
  explicit GridLock(const GridOptions& options);

 private:
  FileLock folder_;
  FileLock shard_;
};

/// "logout.lock", the lock file of the folder's grid outputs.
extern const char kGridLockFile[];

}  // namespace zan
