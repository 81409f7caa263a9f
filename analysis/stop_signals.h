// SIGINT, SIGTERM and SIGHUP while a grid runs (Ctrl-C, a batch system's time limit,
// a closed terminal): the grid stops at the next row it commits, so that its report
// can say where it stopped, instead of ending in the middle of a line.
#pragma once

namespace zan {

/// While it lives the three signals are noted, not obeyed; a second one is obeyed as
/// before (the handler that was in place, or the default end). The previous handlers
/// come back with its end.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  /// The signal noted, 0 while none came.
  static int received();
};

}  // namespace zan
