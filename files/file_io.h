// Helpers shared by every file reader and writer.
#pragma once

#include <cstdio>
#include <string>

namespace zan {

/// Reads one line as a buffer of 80 characters does: up to and including the line
/// feed, at most 79 characters; a longer line comes as several. False at end of file.
bool read_file_line(std::FILE* f, std::string& line);

/// Writes a file beside its target and renames it over the target only when the
/// whole file was written, so a failed write never destroys the previous file.
///
/// The temporary file is NAME.tmpPID in the target's folder. It takes the permission
/// bits of the file it replaces (a new file those of the umask); before the rename it
/// is flushed to the disk (fsync), and after the rename the folder is, so that a
/// crash leaves either the previous file or the whole new one. Temporary files of the
/// same target left by a save that was killed (their process is gone) are removed
/// when the next save opens.
class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();  // an uncommitted file is removed
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  /// Opens the temporary file for binary writing; false when it cannot be created.
  bool open(const std::string& path);
  std::FILE* file() const { return f_; }
  /// Flushes, syncs, closes and renames over the target; false when any write, the
  /// sync, the close or the rename failed (the target is then as it was), or the
  /// folder could not be synced after the rename.
  bool commit();

  /// For tests: the save operation with this number, counted from 0 over every later
  /// save (each write of the file's stream to the system, then the sync, the close,
  /// the rename and the folder's sync), fails as a full disk would; the streams are
  /// unbuffered meanwhile, so that a file takes many writes. -1 ends it.
  static void fail_operation_for_testing(int operation);

 private:
  std::FILE* f_ = nullptr;
  int fd_ = -1;
  std::string path_;
  std::string temp_;
};

}  // namespace zan

namespace zan {

/// Opens a regular file for binary reading; nullptr when it is missing, unreadable
/// or not a regular file (a directory, a device).
std::FILE* open_for_reading(const std::string& path);

/// True when a regular file of that name exists.
bool file_exists(const std::string& path);

/// The last path component of a name: the extension rules apply to it alone.
std::string base_name(const std::string& path);

}  // namespace zan

#include <cstdint>

namespace zan {

/// Closes a file when its reader leaves, also through a fatal error.
struct FileCloser {
  std::FILE* f;
  ~FileCloser() {
    if (f) std::fclose(f);
  }
};

/// IEEE-754 single precision, least-significant byte first.
void put_float_le(std::FILE* f, float v);
float get_float_le(const unsigned char* p);

/// A potential in volts as whole millivolts, floor(v x 1000 + 0.5); false when the
/// 16-bit field cannot hold it (or it is no finite number).
bool volts_to_mv(double volts, int16_t& mv);

/// The rest of a file, from its present position.
std::string rest_of(std::FILE* f);

struct CurveBuffers;

/// Reads c.nexp text rows "current potential [time]" from the rest of the file into
/// iexp (A) and epot (V, stored as whole mV); the time is skipped. False when a row
/// lacks a number or a potential does not fit 16-bit millivolts.
bool read_text_rows(std::FILE* f, CurveBuffers& c);

/// Reads the two binary blocks of c.nexp float32 each: currents (A), then potentials
/// (V, stored as whole mV). False when the file ends first, a current is no finite
/// number or a potential does not fit 16-bit millivolts.
bool read_binary_blocks(std::FILE* f, CurveBuffers& c);

}  // namespace zan
