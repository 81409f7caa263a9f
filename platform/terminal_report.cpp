/*
 * Scans raw input for terminal replies and keeps plain bytes as typed keys. The caller passes
 * everything received so far after each read, so each scan starts over. Only the device attributes
 * end the wait; the pixel area is optional.
 */
#include "platform/terminal_report.h"

#include <cstdlib>

namespace zan {

namespace {

// The extensions after the device class: ";4;" among them is sixel.
bool has_sixel(const std::string& params) {
  size_t first = params.find(';');
  if (first == std::string::npos) return false;
  // "62;4;22" becomes ";4;22;", so 4 matches only as a whole number, not inside 42.
  std::string list(params, first);
  list.push_back(';');
  return list.find(";4;") != std::string::npos;
}

// "4;height;width": the text area in pixels.
void read_area(const std::string& params, TerminalReport& report) {
  char* end = nullptr;
  long h = std::strtol(params.c_str() + 2, &end, 10);
  // A missing width counts as 0, which leaves the report's area unchanged.
  long w = *end == ';' ? std::strtol(end + 1, nullptr, 10) : 0;
  if (h > 0 && w > 0 && h < 100000 && w < 100000) {
    report.area_height = static_cast<int>(h);
    report.area_width = static_cast<int>(w);
  }
}

}  // namespace

bool parse_terminal_report(const std::string& in, TerminalReport& report) {
  bool done = false;
  // Without this, a rescan of the same bytes would double the keys.
  report.typed.clear();
  for (size_t i = 0; i < in.size();) {
    if (in[i] != '\033' || i + 1 >= in.size() || in[i + 1] != '[') {
      report.typed.push_back(in[i++]);
      continue;
    }
    size_t j = i + 2;
    while (j < in.size() && ((in[j] >= '0' && in[j] <= '9') || in[j] == ';' || in[j] == '?')) ++j;
    if (j >= in.size()) break;  // the rest has not come yet
    std::string params = in.substr(i + 2, j - i - 2);
    if (in[j] == 'c' && !params.empty() && params[0] == '?') {
      report.sixel = has_sixel(params.substr(1));
      done = true;
    } else if (in[j] == 't' && params.compare(0, 2, "4;") == 0) {
      read_area(params, report);
    }
    i = j + 1;
  }
  return done;
}

}  // namespace zan
