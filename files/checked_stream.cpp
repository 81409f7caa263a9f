/*
 * Wraps a C stream and remembers the first error, so a caller can write many times and check the
 * verdict at the end. Each operation clears errno before its library call, which keeps fail() from
 * recording a stale value.
 */
#include "files/checked_stream.h"

#include <cerrno>
#include <cstdarg>

#include <unistd.h>

namespace zan {

CheckedStream::~CheckedStream() {
  if (f_) std::fclose(f_);
}

bool CheckedStream::open(const std::string& path, const char* mode) {
  if (f_) std::fclose(f_);
  path_ = path;
  error_ = 0;
  f_ = std::fopen(path.c_str(), mode);
  return f_ != nullptr;
}

// EIO stands in when the C library reports a failure without an errno.
void CheckedStream::fail() {
  // The first cause wins: ENOSPC from a write stays even if fclose later fails with EIO.
  if (error_ == 0) error_ = errno != 0 ? errno : EIO;
}

bool CheckedStream::write(std::string_view bytes) {
  if (!f_) {
    if (error_ == 0) error_ = EBADF;
    return false;
  }
  if (!ok()) return false;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), f_) != bytes.size()) fail();
  return ok();
}

bool CheckedStream::print(const char* format, ...) {
  // The empty write only reports the refusal, setting EBADF when no stream is open.
  if (!f_ || !ok()) return write({});
  std::va_list args;
  va_start(args, format);
  errno = 0;
  const int n = std::vfprintf(f_, format, args);
  va_end(args);
  if (n < 0) fail();
  return ok();
}

bool CheckedStream::flush() {
  if (!f_ || !ok()) return write({});
  errno = 0;
  if (std::fflush(f_) != 0 || std::ferror(f_)) fail();
  return ok();
}

bool CheckedStream::sync() {
  if (!flush()) return false;
  errno = 0;
  // fsync covers only what the kernel holds, hence the flush first.
  if (::fsync(fileno(f_)) != 0) fail();
  return ok();
}

bool CheckedStream::close() {
  if (!f_) return ok();  // closed before: its verdict stands
  errno = 0;
  if (ok() && (std::fflush(f_) != 0 || std::ferror(f_))) fail();
  errno = 0;
  if (std::fclose(f_) != 0) fail();
  f_ = nullptr;
  return ok();
}

}  // namespace zan
