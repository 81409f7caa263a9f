// The one sync a series of SaveSync::Later saves owes before it reports them saved
// (the curve files of an analysis grid), spread over the series.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace zan {

/// Puts a series of saves in one folder on the disk (syncfs of its file system).
///
/// The folder is opened when the series starts, before it writes anything: a write-back
/// error of any of its files, whenever the system meets it, is then reported by a sync
/// on that descriptor (one opened at the end would not see errors met before it).
/// While the series runs, a thread of its own syncs after every kSavesPerSync saves, so
/// that the sync at the end waits for the last few files and not for all of them.
class SeriesSync {
 public:
  static constexpr int kSavesPerSync = 64;

  explicit SeriesSync(const std::string& folder);
  ~SeriesSync();  // stops the thread; no sync of its own
  SeriesSync(const SeriesSync&) = delete;
  SeriesSync& operator=(const SeriesSync&) = delete;

  /// One more file of the series is in place.
  void saved();
  /// Waits for the thread's sync, then syncs once more; false when the folder could not
  /// be opened or any sync of the series failed.
  bool finish();

 private:
  void serve();
  bool sync_now();

  int fd_ = -1;
  int saves_ = 0;
  std::mutex mu_;
  std::condition_variable wake_;
  bool asked_ = false;     // guarded by mu_
  bool stopping_ = false;  // guarded by mu_
  bool failed_ = false;    // guarded by mu_
  std::thread thread_;     // started with the first background sync
};

}  // namespace zan
