/*
 * Builds the one-line report of a save, taking the size from the disk, so the file must be fully
 * written before the call.
 */
#include "dialog/save_report.h"

#include <filesystem>
#include <system_error>

#include "platform/console.h"

namespace zan {

std::string saved_text(const std::string& path, const std::string& what) {
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(path, ec);
  std::string text = "Saved [" + path + "]: " + what;
  // An unreadable size sets ec instead of throwing, and the line then omits the byte count.
  if (!ec) text += ", " + counted(static_cast<long>(bytes), "byte");
  return text + ".";
}

void report_saved(Console& con, const std::string& path, const std::string& what) {
  con.print("%s\r\n", saved_text(path, what).c_str());
}

// Just 1 is singular: 0 gives "0 bytes".
std::string counted(long n, const char* noun) { return std::to_string(n) + " " + noun + (n == 1 ? "" : "s"); }

}  // namespace zan
