#include "fit/fit_starts.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <thread>

#include "app/app.h"
#include "base/ordered_pool.h"
#include "fit/set_fit.h"
#include "fit/simplex.h"
#include "fit/single_fit.h"
#include "fit/starting_simplex.h"
#include "fit/vertex_offers.h"
#include "model/fit_set.h"
#include "platform/platform.h"
#include "platform/presenter.h"
#include "plot/plot.h"

namespace zan {

namespace {

// The radical inverse of k in base b: 0.5, 0.25, 0.75, ... for base 2, evenly
// filling (0, 1) for any number of starts.
double halton(int k, int b) {
  double f = 1, r = 0;
  for (int i = k; i > 0; i /= b) {
    f /= b;
    r += f * (i % b);
  }
  return r;
}

constexpr int kPrimes[MAX_PARAMS] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53, 59, 61, 67, 71};

// The first simplex step of a value, as the fit commands give it.
double first_step(int kind, double v) {
  switch (kind) {
    case PK_E: return 30;
    case PK_A: return 0.1;
    case PK_N: return 1;
    default: return 0.2 * v;
  }
}

// The keys of a start on a worker: none, but Esc once the program's own start was
// stopped with it; the one question a fit may ask (a grid too large) is answered Y.
class StartKeys : public Presenter {
 public:
  explicit StartKeys(const std::atomic<bool>& stop) : stop_(stop) {}
  bool key_waiting() override { return stop_.load(std::memory_order_relaxed); }
  int next_key() override { return stop_.load(std::memory_order_relaxed) ? 27 : 'Y'; }

 private:
  const std::atomic<bool>& stop_;
};

// One start's fit, on records of its own; its log is kept in memory.
struct StartRun {
  FitResult result;
  Simplex simplex;
  OptimizeList opt;
  std::string log;
};

std::string memstream_text(std::FILE* f, char*& buffer, size_t& size) {
  std::fclose(f);
  std::string text(buffer ? buffer : "", size);
  std::free(buffer);
  return text;
}

// Puts the start's values and steps into row 0 of m and builds its simplex.
void place_start(Model& m, const std::vector<double>& values) {
  for (int k = 0; k < m.opt.count; ++k) {
    m.simplex.vertex[0][k] = values[static_cast<size_t>(k)];
    m.opt.steps[k] = first_step(m.opt.codes[k].kind(), values[static_cast<size_t>(k)]);
  }
  build_starting_simplex(m.opt, m.simplex);
}

// What a start on a worker fits: copies of the program's records, taken before the
// program's own start changes them.
struct StartInput {
  std::unique_ptr<Model> model;
  std::unique_ptr<FitSet> set;  // a global fit's curves; nullptr for one curve
  PlotScale plot_scale;
};

StartInput start_input(const App& main, const std::vector<double>& values) {
  StartInput in;
  in.model = std::make_unique<Model>(main.model);
  in.plot_scale = main.plot_scale;
  if (main.fit_set) {
    // The curves of one vertex in this thread: the starts are the parallel work.
    in.set = std::make_unique<FitSet>();
    in.set->threads = 1;
    for (const SetCurve& c : main.fit_set->curves) {
      SetCurve copy;
      copy.file = c.file;
      copy.model = std::make_unique<Model>(*c.model);
      in.set->curves.push_back(std::move(copy));
    }
  }
  place_start(*in.model, values);
  return in;
}

// The search of one start on an App of its own, as the program's would run it.
void run_start_alone(StartInput& in, int limit, bool logged, const std::atomic<bool>& stop, OfferBoard& board,
                     StartRun& out) {
  auto platform = std::make_unique<Platform>();
  StartKeys keys(stop);
  platform->attach(&keys);
  auto app = std::make_unique<App>(*platform);
  app->model = *in.model;
  app->plot_scale = in.plot_scale;
  app->fit_set = in.set.get();
  app->screen_seen = false;  // its curves would be drawn for nobody
  app->gfx.init();
  app->gfx.enter();
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* log = logged ? open_memstream(&buffer, &size) : nullptr;
  if (logged && !log) throw std::bad_alloc();
  try {
    StartOffers offers(board, *app);
    out.result = run_search(*app, limit, log, &offers);
    out.result.simulated_ahead = offers.taken();
  } catch (...) {
    if (log) memstream_text(log, buffer, size);
    throw;
  }
  if (log) out.log = memstream_text(log, buffer, size);
  out.simplex = app->model.simplex;
  out.opt = app->model.opt;
}

// Threads joined when they go out of scope, however the scope is left.
struct Threads {
  std::vector<std::thread> threads;
  ~Threads() {
    for (std::thread& t : threads) t.join();
  }
};

// The best vertex of a simplex as simulated.
std::vector<double> best_of(const OptimizeList& opt, const Simplex& s) {
  std::vector<double> v;
  for (const FittedValue& f : best_values(opt, s)) v.push_back(f.value);
  return v;
}

}  // namespace

std::vector<double> start_values(const OptimizeList& opt, const double* row0, int k) {
  std::vector<double> v(row0, row0 + opt.count);
  if (k == 0) return v;
  for (int i = 0; i < opt.count && i < MAX_PARAMS; ++i) {
    // From the second point of the sequence on: its first (1/2) is the start typed.
    const double s = 2 * halton(k + 1, kPrimes[i]) - 1;  // -1 .. 1
    double& x = v[static_cast<size_t>(i)];
    switch (opt.codes[i].kind()) {
      case PK_E: x += 200 * s; break;  // mV
      case PK_A: x = std::clamp(x + 0.3 * s, 0.05, 0.95); break;
      case PK_N: break;  // a whole number of electrons: the one typed
      case PK_C: x *= std::pow(2.0, s); break;
      default: x *= std::pow(10.0, s); break;  // Ke, Kf, Kb, D: a decade either way
    }
  }
  return v;
}

FitResult run_starts(App& app, int limit, std::FILE* log) {
  Model& m = app.model;
  const int n = std::min(app.fit_starts, MAX_FIT_STARTS);
  const std::vector<double> row0(m.simplex.vertex[0], m.simplex.vertex[0] + m.opt.count);
  std::vector<StartRun> runs(static_cast<size_t>(n));
  std::atomic<bool> stop{false};
  const bool logged = log != nullptr;
  std::vector<StartInput> inputs;
  for (int k = 0; k < n; ++k)
    inputs.push_back(k == 0 ? StartInput{} : start_input(app, start_values(m.opt, row0.data(), k)));
  std::vector<std::exception_ptr> failed(static_cast<size_t>(n));
  {
    OfferBoard board(n);
    // Each thread runs the starts not yet begun, one after another; a thread that
    // finds none left simulates the rows the running starts offer, until all ended.
    std::atomic<int> next{1};
    auto serve = [&] {
      for (int k = next++; k < n; k = next++) {
        try {
          run_start_alone(inputs[static_cast<size_t>(k)], limit, logged, stop, board,
                          runs[static_cast<size_t>(k)]);
        } catch (...) {
          failed[static_cast<size_t>(k)] = std::current_exception();
        }
        board.start_ended();
      }
      board.help();
    };
    // By default a thread per start, as far as the cores go: threads beyond that help
    // on an idle machine but on a busy one compete with the starts for the cores.
    // Threads asked for beyond one per start simulate offered rows from the first
    // cycle on, up to three per start (a cycle offers three rows at once).
    const int threads = app.fit_threads > 0 ? std::min(app.fit_threads, 4 * n) : std::min(usable_cores(), n);
    const int workers = std::max(0, threads - 1);
    // The threads of the starts first; the helpers beyond them are started by a
    // thread of their own, so that start 0 does not wait for them to begin.
    const int start_workers = std::min(workers, n - 1);
    Threads pool;
    try {
      for (int w = 0; w < start_workers; ++w) pool.threads.emplace_back(serve);
      if (workers > start_workers) {
        pool.threads.emplace_back([&] {
          Threads helpers;
          try {
            for (int w = start_workers + 1; w < workers; ++w) helpers.threads.emplace_back(serve);
          } catch (...) {
            // Fewer helpers than asked.
          }
          serve();
        });
      }
    } catch (...) {
      // Fewer threads than asked: the ones started and this one share the starts.
    }
    // Start 0 on the program's screen, from the values typed.
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* own = logged ? open_memstream(&buffer, &size) : nullptr;
    try {
      StartOffers offers(board, app);
      runs[0].result = run_search(app, limit, own, &offers);
      runs[0].result.simulated_ahead = offers.taken();
    } catch (...) {
      failed[0] = std::current_exception();
    }
    board.start_ended();
    if (own) runs[0].log = memstream_text(own, buffer, size);
    runs[0].simplex = m.simplex;
    runs[0].opt = m.opt;
    if (runs[0].result.ending.find("Esc") != std::string::npos) stop = true;
    if (failed[0]) stop = true;
    serve();
  }
  // The first failure in the order of the starts, as one thread would have met it.
  for (const std::exception_ptr& e : failed) {
    if (e) std::rethrow_exception(e);
  }
  // The best start: the smallest error at its best vertex, the first of equals.
  int best = 0;
  long simulations = 0, simulated_ahead = 0;
  for (int k = 0; k < n; ++k) {
    const StartRun& r = runs[static_cast<size_t>(k)];
    simulations += r.result.simulations;
    simulated_ahead += r.result.simulated_ahead;
    const Simplex& sb = runs[static_cast<size_t>(best)].simplex;
    if (r.simplex.err[r.simplex.best] < sb.err[sb.best]) best = k;
  }
  const StartRun& kept = runs[static_cast<size_t>(best)];
  m.simplex = kept.simplex;
  m.opt = kept.opt;
  if (log) std::fwrite(kept.log.data(), 1, kept.log.size(), log);
  // The best vertex simulated once more on the program's records, as a fit ends.
  single_fit(app, m.simplex.best);
  PlotContext pc = app.plot_context();
  plot_curve(pc, m.par.NP, m.curves.isim, PLOT_SIMULATED);
  FitResult result = fit_result(m, kept.result.ending, kept.result.cycles, simulations);
  if (app.fit_set) result.curves = set_curve_results(*app.fit_set);
  result.starts = n;
  result.simulated_ahead = simulated_ahead;
  result.best_start = best;
  for (const StartRun& r : runs) result.start_bests.push_back(best_of(r.opt, r.simplex));
  finish_fit(app, result, log);
  return result;
}

void count_same_minimum(FitResult& r) {
  const FitUncertainty& u = r.uncertainty;
  if (r.start_bests.empty()) {
    r.same_minimum = 1;
    return;
  }
  int same = 0;
  for (const std::vector<double>& v : r.start_bests) {
    bool within = u.computed && v.size() == u.params.size();
    for (size_t i = 0; within && i < v.size(); ++i) {
      const ParamInterval& p = u.params[i];
      within = p.bounded == Bounded::Neither || (v[i] >= p.low && v[i] <= p.high);
    }
    if (within) ++same;
  }
  r.same_minimum = same;
}

std::string starts_text(const FitResult& r) {
  if (r.starts <= 1) return {};
  char text[160];
  std::snprintf(text, sizeof text,
                "Starts: %d, best from start %d; %d reached its minimum (within its 95 %% intervals)", r.starts,
                r.best_start + 1, r.same_minimum);
  return text;
}

void write_starts(const FitResult& r, std::FILE* log) {
  if (!log || r.starts <= 1) return;
  std::fprintf(log, "%s\r\n\r\n", starts_text(r).c_str());
}

}  // namespace zan
