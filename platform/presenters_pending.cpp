#include <cstdio>

#include "platform/platform.h"
#include "platform/presenters.h"

namespace zan {

namespace {

// Minimal stand-in until the terminal and headless presenters land: keys from
// standard input, no transcript.
class StdinPresenter : public Presenter {
 public:
  bool key_waiting() override { return false; }
  int next_key() override {
    int c = std::getchar();
    if (c == EOF) return kEndOfInput;
    return c == '\n' ? '\r' : c;
  }
};

}  // namespace

std::unique_ptr<Presenter> make_presenter(DisplayKind, Platform&) {
  return std::make_unique<StdinPresenter>();
}

}  // namespace zan
