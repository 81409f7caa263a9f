// Reading the text of a file: line by line as the readers' 80-character buffer does,
// or all that is left.
#pragma once

#include <cstdio>
#include <string>

namespace zan {

/// Reads one line as a buffer of 80 characters does: up to and including the line
/// feed, at most 79 characters; a longer line comes as several. False at end of file.
bool read_file_line(std::FILE* f, std::string& line);

/// The rest of a file, from its present position.
std::string rest_of(std::FILE* f);

/// The number of the line that chunks read by read_file_line come from: a chunk that
/// ends with its line feed moves the next one to the next line, one cut at 79
/// characters does not.
class LineCount {
 public:
  explicit LineCount(long lines_before = 0) : next_(lines_before + 1) {}
  /// Counts a chunk just read (an empty one, at the end of the file, counts nothing).
  void take(const std::string& chunk) {
    if (chunk.empty()) return;
    current_ = next_;
    if (chunk.back() == '\n') ++next_;
  }
  /// The line of the last chunk.
  long current() const { return current_; }
  /// The line a next chunk would come from: where a file that ends early ends.
  long next() const { return next_; }

 private:
  long next_;
  long current_ = 0;
};

/// Ends the program through fatal_error with a reader's message for path followed by
/// where and what was expected there, so that the message begins as the reader's own:
/// "Wrong mechanism file [a.mec]. Line 14: the number of couples, 1 to 10, was expected."
[[noreturn]] void refuse_at_line(const char* format, const std::string& path, long line,
                                 const std::string& expected);

}  // namespace zan
