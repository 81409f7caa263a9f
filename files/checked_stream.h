// A result stream (the analysis report, the fit log): every write, every flush and the
// final close are checked. The first failure is kept with its errno; later writes are
// skipped, and ok(), flush() and close() report it, so a full disk or a file-size
// limit can never cut a report off unnoticed.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace zan {

class CheckedStream {
 public:
  CheckedStream() = default;
  ~CheckedStream();  // closes an open stream; a failure there is lost: call close()
  CheckedStream(const CheckedStream&) = delete;
  CheckedStream& operator=(const CheckedStream&) = delete;

  /// Opens path with an fopen mode ("wb", "ab"); false when it cannot be opened.
  bool open(const std::string& path, const char* mode);
  bool is_open() const { return f_ != nullptr; }
  const std::string& path() const { return path_; }

  /// Appends the bytes; false once any write of the stream has failed.
  bool write(std::string_view bytes);
  /// printf-style formatted text.
  bool print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  /// Hands the buffered bytes to the system; false on failure.
  bool flush();
  /// Flushes and asks the system to put the bytes on the disk (fsync): before a
  /// rename that is to publish the file.
  bool sync();
  /// Closes the stream; false when any write, flush or the close itself failed.
  bool close();

  /// False once something failed; error() is the errno of the first failure.
  bool ok() const { return error_ == 0; }
  int error() const { return error_; }

 private:
  void fail();

  std::FILE* f_ = nullptr;
  std::string path_;
  int error_ = 0;
};

}  // namespace zan
