#include "dialog/prompts.h"

#include <cctype>
#include <cstring>

#include "files/file_access.h"
#include "platform/console.h"

namespace zan {

const char* const FileExtensions[6] = {"", ".mec", ".fit", ".sim", ".prn", ".log"};

namespace {

// The first blank-separated word of a line, cut after max characters.
std::string first_word(const std::string& line, size_t max) {
  size_t start = line.find_first_not_of(" \t\r\n\v\f");
  if (start == std::string::npos) return "";
  size_t end = line.find_first_of(" \t\r\n\v\f", start);
  std::string word = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (word.size() > max) word.resize(max);
  return word;
}

}  // namespace

char ask_letter(Console& con, const char* question, const char* letters) {
  con.put_text(question);
  for (const char* p = letters; *p; ++p) con.print(p == letters ? " (%c" : "/%c", *p);
  con.put_text(")? ");
  for (;;) {
    const int key = con.wait_key();
    if (key == 0) continue;  // an extended key is no answer
    int upper = std::toupper(key);
    if (upper != 0 && std::strchr(letters, upper)) {
      char echo[3] = {static_cast<char>(upper), '\n', 0};
      con.put_stdout(echo);
      return static_cast<char>(upper);
    }
  }
}

// Longest file name the folder takes (the typed line is shorter anyway).
constexpr size_t kNameMax = 255;

std::string ask_filename(Console& con, int extension_index) {
  if (extension_index < EXT_NONE || extension_index > EXT_LOG) extension_index = EXT_NONE;
  if (extension_index == EXT_NONE) return first_word(con.read_line(79), 12);
  // A name to save under: as long as the file system allows, and never empty (an
  // empty line would write the hidden file ".sim"): the prompt is asked again.
  const char* ext = FileExtensions[extension_index];
  for (;;) {
    con.print("Enter filename (don't add %s): ", ext);
    const std::string word = first_word(con.read_line(79), kNameMax - std::strlen(ext));
    if (!word.empty()) return word + ext;
  }
}

bool offer_file(Console& con, std::string& name) {
  if (!file_exists(name)) return false;
  con.print("File [%s] exists.\r\n", name.c_str());
  char answer = ask_letter(con, "Do you want to load this, other or none", "YON");
  if (answer == 'N') return false;
  if (answer == 'Y') return true;
  std::string ext = extension_of(name);
  con.print("Enter filename (don't add %s): ", ext.c_str());
  name = ask_filename(con, EXT_NONE) + ext;
  return true;
}

}  // namespace zan
