/*
 * Queues scripted keys and hands them out in order, then gives kEndOfInput on each call until more
 * are queued.
 */
#include "platform/test_presenter.h"

namespace zan {

void TestPresenter::keys(std::string_view bytes) {
  // Unsigned, so bytes above 127 stay positive.
  for (char c : bytes) script_.push_back(c == '\n' ? '\r' : static_cast<unsigned char>(c));
}

void TestPresenter::line(std::string_view text) {
  keys(text);
  script_.push_back('\r');
}

void TestPresenter::extended(int code) { script_.push_back(kExtendedKey + code); }

int TestPresenter::next_key() {
  if (script_.empty()) return kEndOfInput;
  int k = script_.front();
  script_.pop_front();
  return k;
}

}  // namespace zan
