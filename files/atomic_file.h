// Saving a file so that a failed write never destroys the previous one.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace zan {

/// Writes a file beside its target and renames it over the target only when the
/// whole file was written, so a failed write never destroys the previous file.
///
/// The temporary file is NAME.tmpPID in the target's folder. It takes the permission
/// bits of the file it replaces (a new file those of the umask); before the rename it
/// is flushed to the disk (fsync), and after the rename the folder is, so that a
/// crash leaves either the previous file or the whole new one. Temporary files of the
/// same target left by a save that was killed (their process is gone) are removed
/// when the next save opens.
/// How a save makes itself durable.
enum class SaveSync {
  Each,     // the file before its rename and the folder after it, as described above
  Later,    // neither, and no search for stale temporaries: the caller saves many files
            // (the curves of a grid), removes stale temporaries once before
            // (remove_stale_temporaries_in) and syncs them as a series
            // (SeriesSync), before it reports them saved
  Started,  // as Later, and the file's way to the disk starts as soon as it is
            // written (sync_file_range), so that the series' sync finds it done: for
            // files written by threads that the series does not wait for
};
// A save of a series (Later, Started) is written, where the system allows, as a file
// without a name in the target's folder (O_TMPFILE), which place() links under the
// target's name: writing it then changes nothing in the folder, so that the threads
// writing a grid's curves do not queue for the folder's lock behind the thread that
// places them, and a crash leaves no temporary file. Its descriptor stays open until
// place() or name_if_free(); beyond a quarter of the process's descriptors such saves take a named
// temporary file as the others do.

class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();  // an uncommitted file is removed
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  /// Opens the temporary file for binary writing; false when it cannot be created.
  bool open(const std::string& path, SaveSync sync = SaveSync::Each);
  std::FILE* file() const { return f_; }
  /// Flushes, syncs, closes and renames over the target; false when any write, the
  /// sync, the close or the rename failed (the target is then as it was), or the
  /// folder could not be synced after the rename. The same as finish() then place().
  bool commit();

  /// The first half of commit(): flushes, syncs and closes the temporary file, which
  /// then holds the whole file; false when a write, the sync or the close failed (the
  /// temporary file is then gone). Until place() it is removed with this object, so a
  /// file may be written on one thread and put in place, or dropped, on another.
  bool finish();
  /// The second half: renames the finished file over the target (and syncs the
  /// folder); false when the rename or the sync failed. A file named early only
  /// keeps its name.
  bool place();

  /// Between the halves of a series save, on the thread that finished the file: gives it the target's
  /// name now when no file has that name, so that the thread placing a series in
  /// order has nothing left to do for it. The name is the whole file's, as after
  /// place(); until place() the file is still removed with this object, name and all.
  /// False when a file of that name is there (place() replaces it, in its turn) or
  /// the name could not be given; the file is then as it was.
  bool name_if_free();

  /// For tests: the save operation with this number, counted from 0 over every later
  /// save (each write of the file's stream to the system, then the sync, the close,
  /// the rename and the folder's sync), fails as a full disk would; the streams are
  /// unbuffered meanwhile, so that a file takes many writes. -1 ends it.
  static void fail_operation_for_testing(int operation);
  /// For tests: unnamed files are linked through /proc, as where linking a descriptor
  /// itself is refused (true), or by their descriptor first again (false).
  static void link_through_proc_for_testing(bool through_proc);

 private:
  std::FILE* f_ = nullptr;
  std::unique_ptr<char[]> buffer_;  // f_'s, closed before it goes
  int fd_ = -1;
  std::string path_;
  std::string temp_;
  SaveSync sync_ = SaveSync::Each;
  bool finished_ = false;      // temp_ (or the unnamed file) is whole, not yet in place
  bool unnamed_ = false;       // fd_ is a file without a name, open until place()
  bool named_ = false;         // finished and under the target's name, not yet placed
  bool close_failed_ = false;  // of the descriptor, closed when the file was named

  bool open_unnamed();
  bool link_unnamed();
  void close_unnamed();
};

/// Removes the temporary files of saves killed before their rename (NAME.tmpPID of a
/// process that no longer runs) from a folder, whatever their target.
void remove_stale_temporaries_in(const std::string& folder);

}  // namespace zan
