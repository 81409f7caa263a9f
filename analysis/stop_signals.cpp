#include "analysis/stop_signals.h"

#include <signal.h>

#include <atomic>

namespace zan {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCount = 3;

// Lock-free, so that the handler may set it on whichever thread the signal meets.
std::atomic<int> g_received{0};
static_assert(std::atomic<int>::is_always_lock_free);
struct sigaction g_previous[kCount];

// Only what is safe in a handler: the note, or the previous handler back and the
// signal raised again for it.
void on_stop(int sig) {
  int none = 0;
  if (g_received.compare_exchange_strong(none, sig)) return;
  for (int k = 0; k < kCount; ++k) {
    if (kSignals[k] == sig) ::sigaction(sig, &g_previous[k], nullptr);
  }
  ::raise(sig);
}

}  // namespace

StopSignals::StopSignals() {
  g_received.store(0);
  struct sigaction sa = {};
  sa.sa_handler = on_stop;
  sa.sa_flags = SA_RESTART;  // a write the signal meets goes on: the report is not to fail for it
  sigemptyset(&sa.sa_mask);
  for (int k = 0; k < kCount; ++k) ::sigaction(kSignals[k], &sa, &g_previous[k]);
}

StopSignals::~StopSignals() {
  for (int k = 0; k < kCount; ++k) ::sigaction(kSignals[k], &g_previous[k], nullptr);
}

int StopSignals::received() { return g_received.load(); }

}  // namespace zan
