/*
 * Limits how often a run asks Python for signals, first by call count and then by clock, and holds
 * the first exception found until restore hands it back.
 */
#include "python/signal_poll.h"

namespace zan::python {

bool SignalPoll::check_now() {
  if (!raised_ && PyErr_CheckSignals() != 0) {
    PyErr_Fetch(&type_, &value_, &trace_);
    raised_ = true;
  }
  return raised_;
}

bool SignalPoll::operator()() {
  if (raised_) return true;
  // Passes on calls 16, 32, 48 and so on.
  if ((++calls_ & 15u) != 0) return false;
  const auto now = std::chrono::steady_clock::now();
  if (now < next_) return false;
  next_ = now + kInterval;
  py::gil_scoped_acquire held;
  return check_now();
}

bool SignalPoll::restore() {
  if (!raised_) return false;
  PyErr_Restore(type_, value_, trace_);
  // PyErr_Restore has taken over the three references, so they are dropped without a decref.
  type_ = value_ = trace_ = nullptr;
  return true;
}

}  // namespace zan::python
