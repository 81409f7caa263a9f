// The report of a grid run ("logout", or a shard's "logout.K-of-N") on its way to the
// disk. It is written as NAME.part and renamed over NAME only when complete, so that
// a run that is stopped, killed or meets a full disk keeps the previous report whole.
// A run that stops before its end leaves NAME.part with a last line that says so:
//   Analysis stopped before row R of T: this report is incomplete (REASON).
// (R counts the grid's rows from 1: the first row the report does not hold.)
#pragma once

#include <cstdint>
#include <string>

#include "files/checked_stream.h"

namespace zan {

class GridReport {
 public:
  /// Opens NAME.part; a file that cannot be made ends the program with "Unable to
  /// write [NAME]." (kExitUnwritten).
  explicit GridReport(std::string name);
  GridReport(const GridReport&) = delete;
  GridReport& operator=(const GridReport&) = delete;

  CheckedStream& stream() { return stream_; }
  const std::string& name() const { return name_; }
  std::string part_name() const { return name_ + ".part"; }

  /// Whether the report's bytes are on the disk already: the caller synced the file
  /// system after the report's last write was flushed.
  enum class Synced { Not, WithFileSystem };
  /// Puts the complete report on the disk and in place of NAME (sync, rename, and the
  /// folder's sync; no sync of its own when already synced); a failure ends the
  /// program with "Unable to write [NAME]."
  void complete(Synced synced = Synced::Not);

  /// Ends NAME.part with the line that says where the run stopped and why. A report
  /// the disk no longer takes stays as far as it got: the run is failing already.
  void mark_incomplete(uint64_t next_row, uint64_t total, const std::string& reason);

 private:
  std::string name_;
  CheckedStream stream_;
};

}  // namespace zan
