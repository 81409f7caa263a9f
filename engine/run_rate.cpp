#include "engine/run_rate.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>

#include "engine/run_size.h"
#include "engine/simulation.h"
#include "model/calc_ni.h"
#include "model/model.h"

namespace zan {

namespace {

// A + e = B (E -500 mV, Ke 1 cm/s), a CV of 10 mV steps from 0 to -1 V and back.
double measure_rate() {
  auto m = std::make_unique<Model>();
  m->mech.nspecies = 2;
  m->mech.D[0] = m->mech.D[1] = 1e-5f;
  m->mech.nredox = 1;
  m->mech.redox[0] = RedoxCouple{1, 2, 1, -500, 1.0, 0.5};
  m->conc[0] = 1;
  m->par.SI = 10;
  m->par.NP = count_points_rounding_times(m->par);
  using clock = std::chrono::steady_clock;
  double updates = 0;
  const clock::time_point start = clock::now();
  clock::duration spent{};
  do {
    ExperimentParameters par = m->par;
    calc_ni(m->mech, m->conc, par);
    updates += run_size(m->mech, par).box_updates;
    auto state = std::make_unique<SimState>();
    Mechanism copy = m->mech;
    SimRun run = make_sim_run(*m, *state, &copy, nullptr, LargeGrid::Accept);
    do_simul(run);
    spent = clock::now() - start;
  } while (spent < std::chrono::milliseconds(20));
  return updates / std::chrono::duration<double>(spent).count();
}

std::atomic<bool> measured{false};

double box_updates(const Mechanism& mech, const double* conc, const ExperimentParameters& par) {
  ExperimentParameters p = par;
  if (!(p.AC > 0)) {
    calc_ni(mech, conc, p);
    return run_size(mech, p).box_updates;
  }
  // An accuracy target always runs at the NI rule's value (a typed NI gives way to it)
  // and at twice that, below the limit of NI; how many finer runs follow, the runs
  // themselves tell.
  p.NI = 1;
  calc_ni(mech, conc, p);
  const double first = run_size(mech, p).box_updates;
  const int second_ni = std::min(2 * p.NI, NI_LIMIT);
  if (second_ni == p.NI) return first;
  p.NI = static_cast<int16_t>(second_ni);
  return first + run_size(mech, p).box_updates;
}

}  // namespace

double box_update_rate() {
  static const double rate = [] {
    const double r = measure_rate();
    measured = true;
    return r;
  }();
  return rate;
}

bool box_update_rate_measured() { return measured; }

double estimated_run_seconds(const Mechanism& mech, const double* conc, const ExperimentParameters& par) {
  return box_updates(mech, conc, par) / box_update_rate();
}

double estimated_seconds_beyond(double seconds, const Mechanism& mech, const double* conc,
                                const ExperimentParameters& par) {
  const double updates = box_updates(mech, conc, par);
  if (updates <= seconds * kSlowestBoxUpdateRate) return 0;
  return updates / box_update_rate();
}

}  // namespace zan
