/*
 * Reads text through stdio: a line of 100 characters and its line feed comes as 79 and then 22
 * bytes.
 */
#include "files/text_lines.h"

namespace zan {

bool read_file_line(std::FILE* f, std::string& line) {
  line.clear();
  while (line.size() < 79) {
    int c = std::fgetc(f);
    if (c == EOF) break;
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  // A last line without line feed still counts.
  return !line.empty();
}

std::string rest_of(std::FILE* f) {
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  return text;
}

}  // namespace zan
