// What a terminal tells about itself when asked at start-up: the primary device
// attributes (ESC [ c, answered ESC [ ? class ; ext ; ... c, where extension 4 means
// sixel graphics) and the xterm window report (ESC [ 14 t, answered ESC [ 4 ; height ;
// width t, the text area in pixels).
#pragma once

#include <string>

namespace zan {

struct TerminalReport {
  bool sixel = false;
  int area_width = 0;  // pixels; 0 when not reported
  int area_height = 0;
  std::string typed;  // bytes that were no part of a reply: keys typed meanwhile
};

/// Reads the replies out of the bytes received so far; true once the device
/// attributes are in (every terminal of the VT100 family answers them, and last, so
/// they end the wait). An unfinished reply at the end is left unread.
bool parse_terminal_report(const std::string& in, TerminalReport& report);

}  // namespace zan
