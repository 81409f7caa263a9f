// Giving the terminal back however the program ends: through the presenter's own
// finish, on SIGINT, SIGTERM or SIGHUP, or through std::terminate after an uncaught
// exception.
#pragma once

namespace zan {

/// Keeps the terminal modes from before curses changes them. Call before newterm.
void save_terminal_modes();

/// After newterm: prepares the terminal's reset sequence and installs the handlers.
/// From now on a signal resets the terminal, restores the saved modes and exits
/// with 128 + the signal number; std::terminate ends curses first.
void arm_terminal_restore();

/// The presenter gives the terminal back itself (endwin follows): the handlers then
/// only exit.
void disarm_terminal_restore();

}  // namespace zan
