/*
 * Takes the locks for a grid run in the constructor, folder first and then shard, and holds them
 * in the object's two members. A lock that cannot be had ends the run, so work after construction
 * can rely on them.
 */
#include "analysis/grid_lock.h"

#include <cstdio>
#include <string>

#include "analysis/analysis.h"
#include "analysis/grid_shards.h"
#include "base/fatal_error.h"

namespace zan {

const char kGridLockFile[] = "logout.lock";

namespace {

// Takes one lock; refused with the lock file's name and, when known, the pid of the
// process that holds it.
void take_or_refuse(FileLock& lock, const std::string& path, FileLock::Mode mode, const char* work) {
  switch (lock.take(path, mode)) {
    case FileLock::Outcome::Taken: return;
    case FileLock::Outcome::Failed: fatal_error("Unable to lock the grid folder [%s].", path.c_str());
    case FileLock::Outcome::Held: {
      char message[300];
      if (lock.holder() > 0) {
        std::snprintf(message, sizeof message, "Grid folder in use [%s]: process %ld is running %s here.",
                      path.c_str(), lock.holder(), work);
      } else {
        std::snprintf(message, sizeof message, "Grid folder in use [%s]: another process is running %s here.",
                      path.c_str(), work);
      }
      fatal_error("%s", message);
    }
  }
}

}  // namespace

GridLock::GridLock(const GridOptions& options) {
  // No shards means a whole grid, or a merge, which passes default options; shard_ is then left
  // untaken.
  if (options.shards == 0) {
    take_or_refuse(folder_, kGridLockFile, FileLock::Mode::Exclusive, "an analysis grid");
    return;
  }
  // Shared, so shards run side by side while an exclusive holder is kept out. Shard 2 of 4 then
  // also takes "logout.2-of-4.lock" alone.
  take_or_refuse(folder_, kGridLockFile, FileLock::Mode::Shared, "an analysis grid");
  take_or_refuse(shard_, partial_name(options.shard, options.shards) + ".lock", FileLock::Mode::Exclusive,
                 "this shard");
}

}  // namespace zan
