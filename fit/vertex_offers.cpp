#include "fit/vertex_offers.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "app/app.h"
#include "app/screen_observer.h"
#include "engine/simulation.h"
#include "fit/fit_checks.h"
#include "fit/single_fit.h"
#include "plot/plot.h"

namespace zan {

// One row on offer: what the helper simulates it on, and what the run left.
struct VertexOffer {
  enum class State { Waiting, Running, Done, Withdrawn };

  std::shared_ptr<const Model> base;  // the start's mechanism, selection, curve, mode
  int rank = 0;                       // helpers take the lowest first
  Simplex row;                        // row 0: the values offered
  double conc[MAX_SPECIES] = {};      // the start's at the offer, the row written in
  ExperimentParameters par;           // the start's at the offer; NI, RU the run's after
  int16_t ni_before = 0;              // NI and RU of the start's records at the offer
  float ru_before = 0;
  LinearScale scale;
  std::unique_ptr<CurveBuffers> curves;  // the simulated curve
  std::atomic<bool> cancelled{false};    // withdrawn while it runs: stop at the next point
  State state = State::Waiting;          // guarded by the board's mutex
  bool usable = false;                   // the run completed and showed or asked nothing
  std::atomic<bool> ready{false};        // usable, its curve and par written
};

namespace {

bool same_row(const double* a, const double* b, int n) {
  return std::memcmp(a, b, sizeof(double) * static_cast<size_t>(n)) == 0;
}

// A helper's run watches for anything the start's own run would have shown or asked
// (a hold's countdown, the question of a grid too large): such a run is not used, and
// the start runs the row itself. A withdrawn row stops at the next point.
class HelperObserver : public RunObserver {
 public:
  explicit HelperObserver(const std::atomic<bool>& cancelled) : cancelled_(cancelled) {}
  void point_stored(int16_t) override { touched = true; }
  void wait_begins() override { touched = true; }
  void wait_left(float) override { touched = true; }
  void wait_ends() override { touched = true; }
  bool continue_with_large_grid(int, int) override {
    touched = true;
    return false;
  }
  bool stop_requested() override { return cancelled_.load(std::memory_order_relaxed); }

  bool touched = false;

 private:
  const std::atomic<bool>& cancelled_;
};

// The start's own run of a row a helper is running: the run of single_fit, watched
// from the program's screen as ever, that stops as soon as the helper's curve is
// ready. Whichever ends first gives the curve; both are the same.
class RaceObserver : public ScreenObserver {
 public:
  RaceObserver(Console& con, PlotContext* pc, const std::atomic<bool>& ready)
      : ScreenObserver(con, pc), ready_(ready) {}
  bool stop_requested() override { return ready_.load(std::memory_order_acquire); }

 private:
  const std::atomic<bool>& ready_;
};

}  // namespace

// What one helper thread simulates on, reused from row to row.
struct HelperScratch {
  SimState state;
  Mechanism mech;
  double conc[MAX_SPECIES] = {};
};

void OfferBoard::simulate(VertexOffer& offer, HelperScratch& scratch) {
  const Model& base = *offer.base;
  scratch.mech = base.mech;
  // The start reads offer.conc while this runs: the run has a copy (the same values).
  std::copy(offer.conc, offer.conc + MAX_SPECIES, scratch.conc);
  apply_vertex(base.opt, offer.row, 0, scratch.mech, scratch.conc);
  HelperObserver observer(offer.cancelled);
  bool complete = false;
  try {
    offer.curves = std::make_unique<CurveBuffers>(base.curves);
    SimRun run;
    run.mech = &scratch.mech;
    run.conc = scratch.conc;
    run.par = &offer.par;
    run.curves = offer.curves.get();
    run.scale = &offer.scale;
    run.state = &scratch.state;
    run.observer = &observer;
    run.large_grid = LargeGrid::Ask;
    run_in_mode(run, base.mode);
    complete = do_simul(run) == RunOutcome::Complete;
  } catch (...) {
    // The start's own run of the row meets the same error and reports it.
  }
  offer.usable = complete && !observer.touched;
  if (offer.usable) offer.ready.store(true, std::memory_order_release);
}

void OfferBoard::help() {
  std::unique_ptr<HelperScratch> scratch;
  try {
    scratch = std::make_unique<HelperScratch>();
  } catch (...) {
    return;  // no room to help: the starts simulate their rows themselves
  }
  std::unique_lock<std::mutex> lock(mu_);
  ++helpers_;
  for (;;) {
    posted_.wait(lock, [&] { return ended_ >= starts_ || !queue_.empty(); });
    if (ended_ >= starts_) break;
    // The first row of lowest rank: each start's likeliest row before any start's
    // second.
    auto at = queue_.begin();
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
      if ((*it)->rank < (*at)->rank) at = it;
    }
    std::shared_ptr<VertexOffer> offer = *at;
    queue_.erase(at);
    offer->state = VertexOffer::State::Running;
    lock.unlock();
    simulate(*offer, *scratch);
    lock.lock();
    offer->state = VertexOffer::State::Done;
  }
  --helpers_;
}

void OfferBoard::start_ended() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    ++ended_;
  }
  posted_.notify_all();
}

bool OfferBoard::helping() const {
  std::lock_guard<std::mutex> lock(mu_);
  return helpers_ > 0;
}

void OfferBoard::post(const std::shared_ptr<VertexOffer>& offer) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    queue_.push_back(offer);
  }
  posted_.notify_one();
}

bool OfferBoard::take_back(VertexOffer& offer) {
  std::lock_guard<std::mutex> lock(mu_);
  if (offer.state != VertexOffer::State::Waiting) return false;
  offer.state = VertexOffer::State::Withdrawn;
  std::erase_if(queue_, [&](const auto& o) { return o.get() == &offer; });
  return true;
}

void OfferBoard::withdraw(const std::vector<std::shared_ptr<VertexOffer>>& offers) {
  std::lock_guard<std::mutex> lock(mu_);
  for (const auto& offer : offers) {
    if (offer->state == VertexOffer::State::Waiting) offer->state = VertexOffer::State::Withdrawn;
    if (offer->state == VertexOffer::State::Running) offer->cancelled = true;
  }
  std::erase_if(queue_, [](const auto& o) { return o->state == VertexOffer::State::Withdrawn; });
}

StartOffers::StartOffers(OfferBoard& board, const App& app) : board_(board) {
  // A global fit simulates the curves of a row on threads of its own. A run with the
  // double layer adds a charging current on the scale the previous run's comparison
  // left: its input is not the row alone.
  const Model& m = app.model;
  if (!app.fit_set && m.par.IR != IrMode::DoubleLayer) base_ = std::make_shared<const Model>(m);
  if (base_) scratch_ = std::make_unique<Mechanism>(m.mech);
}

StartOffers::~StartOffers() { withdraw(); }

bool StartOffers::wanted() const { return base_ && board_.helping(); }

void StartOffers::offer(const Model& m, const double* row, int rank) {
  if (!base_) return;
  const int n = m.opt.count;
  for (const auto& o : out_) {
    if (same_row(o->row.vertex[0], row, n)) return;
  }
  auto o = std::make_shared<VertexOffer>();
  std::copy(row, row + n, o->row.vertex[0]);
  if (impossible_column(m.opt, o->row, 0) >= 0) return;
  o->base = base_;
  o->rank = rank;
  std::copy(m.conc, m.conc + MAX_SPECIES, o->conc);
  apply_vertex(m.opt, o->row, 0, *scratch_, o->conc);
  o->par = m.par;
  o->ni_before = m.par.NI;
  o->ru_before = m.par.RU;
  o->scale = m.scale;
  out_.push_back(o);
  board_.post(o);
}

double StartOffers::evaluate(App& app, int v) {
  Model& m = app.model;
  const int n = m.opt.count;
  auto at = std::find_if(out_.begin(), out_.end(),
                         [&](const auto& o) { return same_row(o->row.vertex[0], m.simplex.vertex[v], n); });
  if (at == out_.end()) return single_fit(app, v);
  std::shared_ptr<VertexOffer> o = *at;
  out_.erase(at);
  if (board_.take_back(*o)) return single_fit(app, v);  // no helper began it
  // The start's own run would see its concentrations after the row is written in
  // and NI and RU as the runs before it left them.
  std::unique_ptr<Mechanism> copy = copy_mechanism(m.mech, "Single_Fit");
  apply_vertex(m.opt, m.simplex, v, *copy, m.conc);
  const bool same_inputs = std::memcmp(m.conc, o->conc, sizeof m.conc) == 0 && m.par.NI == o->ni_before &&
                           std::memcmp(&m.par.RU, &o->ru_before, sizeof o->ru_before) == 0;
  if (!same_inputs) {
    o->cancelled = true;
    return single_fit(app, v);
  }
  PlotContext pc = app.plot_context();
  if (!o->ready.load(std::memory_order_acquire)) {
    // Still running (or of no use): the start runs the row itself at once rather
    // than wait for a helper the system may have put aside, and takes the helper's
    // curve only if it is ready first.
    RaceObserver observer(app.con, app.screen_seen ? &pc : nullptr, o->ready);
    SimRun run = app.sim_run(copy.get(), observer);
    if (do_simul(run) == RunOutcome::Complete) {
      o->cancelled = true;
      ++app.simulations;
      const double err = simulated_fit_error(m.curves, m.ranges, m.par, m.scale);
      if (app.screen_seen) plot_curve(pc, m.par.NP, m.curves.isim, PLOT_SIMULATED);
      return err;
    }
  }
  // The helper's run is the start's: what a run writes (the curve, its accuracy, NI
  // and RU) is taken over whole, over whatever a stopped run of its own left.
  std::copy(o->curves->isim, o->curves->isim + MAX_POINTS + 1, m.curves.isim);
  std::copy(o->curves->epot, o->curves->epot + MAX_POINTS + 1, m.curves.epot);
  m.curves.accuracy = o->curves->accuracy;
  m.par.NI = o->par.NI;
  m.par.RU = o->par.RU;
  ++app.simulations;
  ++taken_;
  const double err = simulated_fit_error(m.curves, m.ranges, m.par, m.scale);
  if (app.screen_seen) plot_curve(pc, m.par.NP, m.curves.isim, PLOT_SIMULATED);
  return err;
}

void StartOffers::withdraw() {
  if (out_.empty()) return;
  board_.withdraw(out_);
  out_.clear();
}

}  // namespace zan
