// What a running simulation tells the world and asks of it. The engine neither draws
// nor asks the user anything: whoever starts a run hands it an observer, and the
// engine calls it at the few places where a person could watch or step in.
#pragma once

#include <cstdint>

namespace zan {

/// What a run does when six diffusion lengths need more boxes than a profile row
/// holds: go on with the largest grid that fits, refuse the run ("NS too large",
/// fatal), or ask the observer.
enum class LargeGrid { Accept, Refuse, Ask };

/// How a run ended.
enum class RunOutcome { Complete, Stopped };

/// Every call has a default that does nothing, so an observer overrides only what it
/// shows. The calls come from the thread that runs the simulation.
class RunObserver {
 public:
  virtual ~RunObserver() = default;

  /// Point P - 1 was stored: P points of the curve are ready. Called for every point
  /// in simulation mode only (best fit stores whole legs without a call per point).
  virtual void point_stored(int16_t P) { (void)P; }

  /// A timed hold (conditioning, equilibration, vertex delay) begins, goes on with
  /// seconds_left to go (about every 0.1 s of simulated time), and ends.
  virtual void wait_begins() {}
  virtual void wait_left(float seconds_left) { (void)seconds_left; }
  virtual void wait_ends() {}

  /// Under LargeGrid::Ask: the grid needs ns boxes, more than max_boxes; true goes on
  /// with the largest grid, false refuses the run.
  virtual bool continue_with_large_grid(int ns, int max_boxes) {
    (void)ns;
    (void)max_boxes;
    return true;
  }

  /// Polled once per stored point and once per countdown update of a hold, never per
  /// time step or box: true ends the run there (do_simul returns RunOutcome::Stopped
  /// with the points stored so far). Keep it cheap: a flag read.
  virtual bool stop_requested() { return false; }
};

}  // namespace zan
