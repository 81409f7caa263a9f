// One simulation with every record it needs of its own, so that any number of them
// run side by side in threads: the model (mechanism, initial concentrations,
// settings, curve arrays), the private mechanism copy the engine rewrites and the
// engine state with its profile area. Nothing here touches Python.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/run_observer.h"
#include "engine/sim_state.h"
#include "engine/simulation.h"
#include "model/model.h"

namespace zan::python {

/// A value refused by one of the program's own rules, with its message.
struct Refused : std::runtime_error {
  explicit Refused(const std::string& message) : std::runtime_error(message) {}
};

/// Copies what a mechanism file holds (the mechanism, the initial concentrations and
/// the settings) from one model to another; the curves and the fit state stay.
void copy_working_set(const Model& from, Model& to);

/// The settings a run of this mechanism uses: derive_settings and
/// count_points_rounding_times as the parameter screen does before RUN, with NI raised
/// to what the technique and the chemistry need. Throws Refused with the screen's "Too many points!" when the
/// programme has more points than the curve arrays hold, and with the screen's
/// sentence for a value that would poison the run (poison_refusal).
ExperimentParameters run_settings(const Model& m);

/// What a job's run reports back: the stop poll of its caller (called once per stored
/// point, from the thread that runs the simulation) and the grid that did not fit.
class JobObserver : public RunObserver {
 public:
  explicit JobObserver(std::function<bool()> stop = {}) : stop_(std::move(stop)) {}
  bool stop_requested() override { return stop_ && stop_(); }
  /// The run goes on with the largest grid, as the program's "Y" to its question.
  bool continue_with_large_grid(int ns, int max_boxes) override {
    large_ns = ns;
    max_ns = max_boxes;
    return true;
  }
  int large_ns = 0;  // boxes the grid would have needed; 0: it fitted
  int max_ns = 0;

 private:
  std::function<bool()> stop_;
};

struct SimJob {
  /// A job over a copy of the mechanism and settings of m (not its curves).
  explicit SimJob(const Model& m);
  SimJob(const SimJob&) = delete;
  SimJob& operator=(const SimJob&) = delete;

  /// Runs the experiment as the program's simulation mode does, with nothing drawn.
  /// Afterwards model.par holds the settings of the run as the engine leaves them and
  /// the curve is in model.curves (isim, epot) from index 0. Errors of the engine come
  /// as FatalError with the program's message.
  RunOutcome run(JobObserver& observer);

  std::unique_ptr<Model> model;     // large: the curve arrays
  std::unique_ptr<SimState> state;  // large: the profile area
  Mechanism copy;
};

}  // namespace zan::python
