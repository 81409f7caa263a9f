/*
 * Spreads the disk syncs of a series of saves over its run. saved() counts files and wakes a
 * background thread on each 64th, while finish() stops that thread, syncs once more and reports
 * whether all syncs succeeded.
 */
#include "files/series_sync.h"

#include <fcntl.h>
#include <unistd.h>

namespace zan {

SeriesSync::SeriesSync(const std::string& folder) {
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

SeriesSync::~SeriesSync() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  wake_.notify_one();
  // Joining comes before closing, since serve() may still be syncing on fd_.
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) ::close(fd_);
}

bool SeriesSync::sync_now() { return fd_ >= 0 && ::syncfs(fd_) == 0; }

void SeriesSync::saved() {
  if (fd_ < 0 || ++saves_ % kSavesPerSync != 0) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    asked_ = true;  // a sync asked while one runs is folded into the next
  }
  if (!thread_.joinable()) thread_ = std::thread([this] { serve(); });
  wake_.notify_one();
}

void SeriesSync::serve() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    wake_.wait(lock, [&] { return asked_ || stopping_; });
    // Stopping wins over a pending request; the last sync in finish() covers it.
    if (stopping_) return;
    asked_ = false;
    // Unlocked during the sync so that saved() never waits for the disk.
    lock.unlock();
    const bool ok = sync_now();
    lock.lock();
    failed_ = failed_ || !ok;
  }
}

bool SeriesSync::finish() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
  const bool ok = sync_now();
  std::lock_guard<std::mutex> lock(mu_);
  return ok && !failed_;
}

}  // namespace zan
