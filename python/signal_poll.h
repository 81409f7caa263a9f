// Ctrl-C during a long run. Python notes a signal in a flag and runs its handler (the
// one that raises KeyboardInterrupt) only when it is asked to, with the GIL held. A
// run started from Python releases the GIL; its stop poll takes it back now and then
// to ask, and a handler that raised stops the run. The exception is kept and raised
// when the run has returned.
#pragma once

#include <pybind11/pybind11.h>

#include <chrono>

namespace zan::python {

namespace py = pybind11;

class SignalPoll {
 public:
  /// The stop poll of a run on the thread that released the GIL (cheap: the clock is
  /// read every 16th call, the GIL taken about every 50 ms). True once a signal
  /// handler raised.
  bool operator()();

  /// With the GIL held, after the run: true when a handler raised, with its exception
  /// set again as Python's current error (raise it with py::error_already_set).
  bool restore();

  /// With the GIL held: asks Python's signal handlers now; true when one raised (its
  /// exception is kept for restore).
  bool check_now();

 private:
  std::chrono::steady_clock::time_point next_ = std::chrono::steady_clock::now() + kInterval;
  unsigned calls_ = 0;
  bool raised_ = false;
  PyObject* type_ = nullptr;
  PyObject* value_ = nullptr;
  PyObject* trace_ = nullptr;

  static constexpr std::chrono::milliseconds kInterval{50};
};

}  // namespace zan::python
