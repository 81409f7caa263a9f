// Talking to the terminal past curses: the monotonic clock of the redraw throttle,
// writes that go straight to standard output (sixel images, the closing text), and
// the start-up question about sixel graphics and the cell size in pixels.
#pragma once

#include <string>

#include "platform/terminal_report.h"

namespace zan {

/// Milliseconds of the monotonic clock.
long now_ms();

/// Writes all of s to standard output, going on after an interrupted write; stops
/// quietly when the terminal is gone.
void write_all(const std::string& s);

/// Asks the terminal for its size in pixels and its attributes and reads the replies
/// for at most 200 ms; what did not come stays unknown in the report.
TerminalReport query_terminal();

}  // namespace zan
