#include "platform/terminal_query.h"

#include <errno.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace zan {

namespace {

// The replies come within a few milliseconds; a terminal that does not answer costs
// the timeout once.
constexpr int kQueryTimeoutMs = 200;

}  // namespace

long now_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void write_all(const std::string& s) {
  const char* p = s.data();
  size_t left = s.size();
  while (left > 0) {
    ssize_t n = write(STDOUT_FILENO, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

// Asking the terminal about sixel graphics and its size in pixels: the replies come
// within a few milliseconds; a terminal that does not answer costs the timeout once.

TerminalReport query_terminal() {
  TerminalReport report;
  write_all("\033[14t\033[c");
  std::string in;
  long deadline = now_ms() + kQueryTimeoutMs;
  for (;;) {
    long left = deadline - now_ms();
    if (left <= 0) break;
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0 || !(p.revents & POLLIN)) break;
    char buf[256];
    ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) break;
    in.append(buf, static_cast<size_t>(n));
    if (parse_terminal_report(in, report)) return report;
  }
  parse_terminal_report(in, report);
  return report;
}

}  // namespace zan
