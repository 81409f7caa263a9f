/*
 * Reads an open stdio stream as text, either in chunks of at most 79 characters or all at once,
 * and ends the program with a message naming the line at fault.
 */
#include "files/text_lines.h"

#include "base/fatal_error.h"

namespace zan {

bool read_file_line(std::FILE* f, std::string& line) {
  line.clear();
  while (line.size() < 79) {
    int c = std::fgetc(f);
    if (c == EOF) break;
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !line.empty();
}

std::string rest_of(std::FILE* f) {
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  return text;
}

void refuse_at_line(const char* format, const std::string& path, long line, const std::string& expected) {
  const int n = std::snprintf(nullptr, 0, format, path.c_str());
  std::string message(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  // snprintf also writes a closing NUL, which lands on the string's own terminator, hence size() +
  // 1.
  if (n > 0) std::snprintf(message.data(), message.size() + 1, format, path.c_str());
  message += " Line " + std::to_string(line) + ": " + expected + ".";
  fatal_error("%s", message.c_str());
}

}  // namespace zan
