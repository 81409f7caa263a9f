// The engine on fuzzed mechanism files: a file the reader accepts and whose settings
// the pre-run checks let through is simulated (without a console: a grid larger than
// the profile rows goes on with the largest one), and every current it leaves must
// be a finite number. Runs above kMaxBoxUpdates are skipped to keep each input short;
// the run's size comes from the same estimate that announces long runs. An accuracy
// target (AC) runs again at larger NI until its estimate holds, up to eight runs with
// NI up to its limit, thousands of times the first run's work: each of those runs is
// stopped at its first point when its own size is above kMaxBoxUpdates.
#include <cmath>

#include "base/fatal_error.h"
#include "engine/run_checks.h"
#include "engine/run_observer.h"
#include "engine/run_size.h"
#include "engine/simulation.h"
#include "files/mechanism_file.h"
#include "fuzz/fuzz_input.h"
#include "model/calc_ni.h"

namespace {

constexpr double kMaxBoxUpdates = 3e6;

// Polled at every point: stops a run whose NI (the accuracy target sets it for each
// of its runs) makes it larger than kMaxBoxUpdates.
class SizeBound : public zan::RunObserver {
 public:
  SizeBound(const zan::Mechanism& mech, const zan::ExperimentParameters& par) : mech_(mech), par_(par) {}

  bool stop_requested() override {
    if (par_.NI != checked_ni_) {
      checked_ni_ = par_.NI;
      too_large_ = zan::run_size(mech_, par_).box_updates > kMaxBoxUpdates;
    }
    return too_large_;
  }

 private:
  const zan::Mechanism& mech_;
  const zan::ExperimentParameters& par_;
  int checked_ni_ = -1;
  bool too_large_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = zan::fuzz::input_file(data, size, ".mec");
  zan::fuzz::FreshModel m;
  m->mode = zan::FileKind::Mechanism;
  try {
    zan::get_mechanism(*m, path);
  } catch (const zan::FatalError&) {
    return 0;
  }
  // As the parameter screen leaves them before RUN.
  zan::ExperimentParameters& p = m->par;
  if (p.technique != zan::Technique::CA) zan::align_potentials(p);
  zan::calc_ni(m->mech, m->conc, p);
  p.NP = zan::count_points_rounding_times(p);
  if (!zan::run_refusal(m->mech, m->conc, p).empty()) return 0;
  if (zan::run_size(m->mech, p).box_updates > kMaxBoxUpdates) return 0;

  zan::SimState state;
  auto copy = std::make_unique<zan::Mechanism>(m->mech);
  SizeBound bound(m->mech, p);
  zan::SimRun run = zan::make_sim_run(*m, state, copy.get(), &bound, zan::LargeGrid::Accept);
  run.drop_from_measurement = true;  // as a best fit runs it, nothing drawn
  try {
    zan::do_simul(run);
  } catch (const zan::FatalError&) {
    return 0;  // refused by the engine's own checks
  }
  for (int i = 0; i < p.NP && i <= zan::MAX_POINTS; ++i) {
    if (!std::isfinite(m->curves.isim[i])) std::abort();
  }
  return 0;
}
