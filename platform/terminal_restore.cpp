#include "platform/terminal_restore.h"

#define NCURSES_NOMACROS
#include <curses.h>

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <initializer_list>

namespace zan {

namespace {

// Leaving on a signal. Everything the handler needs (the terminal's own reset
// sequence and the terminal modes from before we started) is prepared in advance, so
// that it calls only write, tcsetattr and _exit, which are async-signal-safe; endwin
// is not. It exits with 128 + the signal number (130 for SIGINT, 143 for SIGTERM, 129
// for SIGHUP), as shells report a death by that signal.

struct SignalRestore {
  volatile sig_atomic_t active = 0;
  char sequence[256] = {};
  size_t length = 0;
  struct termios modes = {};
  bool have_modes = false;
};

SignalRestore g_restore;

void restore_on_signal(int sig) {
  if (g_restore.active) {
    ssize_t n = write(STDOUT_FILENO, g_restore.sequence, g_restore.length);
    (void)n;
    if (g_restore.have_modes) tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_restore.modes);
  }
  _exit(128 + sig);
}

// The capabilities that undo ours: attributes off, cursor normal, keypad off, the
// normal screen back.
void prepare_signal_restore() {
  g_restore.length = 0;
  for (const char* cap : {"sgr0", "cnorm", "rmkx", "rmcup"}) {
    const char* s = tigetstr(cap);
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) continue;
    size_t n = std::strlen(s);
    if (g_restore.length + n + 2 >= sizeof g_restore.sequence) continue;
    std::memcpy(g_restore.sequence + g_restore.length, s, n);
    g_restore.length += n;
  }
  std::memcpy(g_restore.sequence + g_restore.length, "\r\n", 2);
  g_restore.length += 2;
}

void install_signal_handlers() {
  struct sigaction sa = {};
  sa.sa_handler = restore_on_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

// An uncaught exception ends the program through std::terminate: give the terminal
// back before the abort message.
std::terminate_handler g_previous_terminate = nullptr;

void restore_on_terminate() {
  if (g_restore.active) {
    g_restore.active = 0;
    endwin();
  }
  if (g_previous_terminate) g_previous_terminate();
  std::abort();
}

}  // namespace

void save_terminal_modes() {
  struct termios modes;
  g_restore.have_modes = tcgetattr(STDIN_FILENO, &modes) == 0;
  if (g_restore.have_modes) g_restore.modes = modes;
}

void arm_terminal_restore() {
  prepare_signal_restore();
  g_restore.active = 1;
  install_signal_handlers();
  if (g_previous_terminate == nullptr) g_previous_terminate = std::set_terminate(restore_on_terminate);
}

void disarm_terminal_restore() { g_restore.active = 0; }

}  // namespace zan
