#include "analysis/grid_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <utility>

#include "base/fatal_error.h"

namespace zan {

namespace {

// The rename itself survives a crash once the folder is synced; file systems that
// cannot sync a folder say EINVAL, which is no failure.
bool sync_working_folder() {
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
  ::close(fd);
  return ok;
}

}  // namespace

GridReport::GridReport(std::string name) : name_(std::move(name)) {
  if (!stream_.open(part_name(), "wb")) fatal_unwritten(name_);
}

void GridReport::complete(Synced synced) {
  // On the disk like the curves it lists before it takes the report's name: a
  // finished analysis never leaves a report that a crash soon after could cut short.
  const bool on_disk = synced == Synced::WithFileSystem || stream_.sync();
  if (!on_disk || !stream_.close() || std::rename(part_name().c_str(), name_.c_str()) != 0 ||
      !sync_working_folder()) {
    fatal_unwritten(name_);
  }
}

void GridReport::mark_incomplete(uint64_t next_row, uint64_t total, const std::string& reason) {
  if (!stream_.is_open()) return;
  char line[160];
  std::snprintf(line, sizeof line,
                "Analysis stopped before row %" PRIu64 " of %" PRIu64 ": this report is incomplete (", next_row,
                total);
  std::string text = line + reason;
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.pop_back();
  stream_.write(text + ").\r\n");
  stream_.sync();
  stream_.close();
}

}  // namespace zan
