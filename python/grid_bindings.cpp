// zan.grid: many simulations of one mechanism over a grid of values, on worker
// threads. The runs are prepared in the calling thread (each setting applied by the
// rules of the screens, with the GIL), simulated by the workers without the GIL, and
// taken back in grid order, so the result is the same for any number of threads.
// While it waits the calling thread asks Python for signals: Ctrl-C stops every run
// at its next point and raises KeyboardInterrupt.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "base/ordered_pool.h"
#include "files/curve_file.h"
#include "python/bindings.h"
#include "python/curve.h"
#include "python/params.h"
#include "python/signal_poll.h"
#include "python/sim_job.h"

namespace zan::python {

namespace {

// One axis of the grid: a mechanism parameter or an experiment attribute, and its values.
struct Axis {
  std::string name;
  std::optional<Param> param;  // set: a mechanism parameter; else an Experiment attribute
  std::vector<py::object> values;
};

struct Task {
  size_t index = 0;
  ModelPtr model;       // the run's mechanism and settings; nullptr: refused
  std::string refused;  // the message of a refused setting
};

struct Outcome {
  std::shared_ptr<SimJob> job;  // the run, made and run by the worker
  std::string error;            // the program's message when the run was refused
  int large_ns = 0, max_ns = 0;
};

// Which runs are finished, for the waiting thread: the pool's take() waits without
// end, and the caller must keep asking Python for signals while it waits.
class Finished {
 public:
  explicit Finished(size_t n) : done_(n, 0) {}
  void mark(size_t k) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      done_[k] = 1;
    }
    cv_.notify_all();
  }
  /// Waits up to the interval; true when run k is finished.
  bool wait(size_t k, std::chrono::milliseconds interval) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, interval, [&] { return done_[k] != 0; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<char> done_;
};

// The model of run k: the mechanism with the values of its grid point applied, first
// axis slowest, as nested loops would.
ModelPtr run_model(const ModelPtr& base, const std::vector<Axis>& axes, size_t k) {
  ModelPtr m = copy_model(*base);
  std::vector<size_t> at(axes.size());
  for (size_t a = axes.size(); a-- > 0;) {
    at[a] = k % axes[a].values.size();
    k /= axes[a].values.size();
  }
  py::object experiment = py::cast(ExperimentRef{m});
  for (size_t a = 0; a < axes.size(); ++a) {
    const py::object& v = axes[a].values[at[a]];
    if (axes[a].param) {
      set_param(*m, *axes[a].param, v.cast<double>());
    } else {
      experiment.attr(axes[a].name.c_str()) = v;
    }
  }
  return m;
}

struct GridAnswer {
  py::dict values;                             // axis name -> value of each run
  std::vector<std::shared_ptr<Curve>> curves;  // nullptr for a run refused (skip)
  std::vector<py::object> errors;              // None, or the message of a refused run
  int threads = 0;
};

GridAnswer run_grid(const ModelPtr& base, const py::dict& grid, int threads, const std::string& on_error) {
  if (on_error != "raise" && on_error != "skip") throw Refused("on_error is 'raise' or 'skip'");
  // The bound of the command line's --jobs; 0 takes every usable core.
  if (threads < 0 || threads > MAX_WORKER_THREADS) {
    throw Refused("threads must be 0 (every usable core) or 1 to " + std::to_string(MAX_WORKER_THREADS) +
                  ", not " + std::to_string(threads));
  }
  std::vector<Axis> axes;
  size_t runs = 1;
  py::object probe = py::cast(ExperimentRef{new_model()});
  for (const auto& item : grid) {
    Axis a;
    a.name = py::str(item.first).cast<std::string>();
    a.param = find_param_name(a.name);
    if (!a.param && !py::hasattr(probe, a.name.c_str())) {
      throw Refused("'" + a.name +
                    "' is neither a mechanism parameter (E1, Ke1, ...) nor a setting of the experiment");
    }
    for (const auto& v : item.second) a.values.push_back(py::reinterpret_borrow<py::object>(v));
    if (a.values.empty()) throw Refused("'" + a.name + "' has no values");
    runs *= a.values.size();
    axes.push_back(std::move(a));
  }
  if (runs > 1000000) throw Refused("A grid of more than 1000000 runs");

  GridAnswer answer;
  answer.threads = threads > 0 ? threads : usable_cores();
  answer.curves.resize(runs);
  answer.errors.assign(runs, py::none());

  std::atomic<bool> stop{false};
  Finished finished(runs);
  OrderedPool<Task, Outcome> pool(answer.threads, [&](const Task& t, Outcome& out, int) {
    JobObserver observer([&stop] { return stop.load(std::memory_order_relaxed); });
    try {
      if (!t.model) throw Refused(t.refused);
      // The large records of the run are made on the worker, not on the caller's
      // thread, which prepares the next runs meanwhile.
      out.job = std::make_shared<SimJob>(*t.model);
      out.job->run(observer);
    } catch (const FatalError& e) {
      out.error = e.what();
    } catch (const Refused& e) {
      out.error = e.what();
    }
    out.large_ns = observer.large_ns;
    out.max_ns = observer.max_ns;
    finished.mark(t.index);
  });
  // However the loop below is left, the runs still going stop at their next point
  // before the pool waits for them.
  struct StopOnExit {
    std::atomic<bool>& stop;
    ~StopOnExit() { stop = true; }
  } stop_on_exit{stop};

  // A bounded number of runs in flight keeps the memory small for any grid.
  const size_t ahead = 2 * static_cast<size_t>(answer.threads);
  size_t submitted = 0;
  auto submit_next = [&] {
    if (submitted == runs) return;
    Task t;
    t.index = submitted++;
    try {
      t.model = run_model(base, axes, t.index);
    } catch (const Refused& e) {
      t.refused = e.what();
    } catch (py::error_already_set& e) {  // an attribute's own refusal
      if (!e.matches(RefusedError)) throw;
      t.refused = py::str(e.value()).cast<std::string>();
    }
    pool.submit(std::move(t));
  };
  while (submitted < runs && submitted < ahead) submit_next();

  SignalPoll poll;
  for (size_t k = 0; k < runs; ++k) {
    for (;;) {
      bool ready;
      {
        py::gil_scoped_release unlocked;
        ready = finished.wait(k, std::chrono::milliseconds(50));
      }
      if (ready) break;
      if (poll.check_now()) {
        stop = true;
        {
          py::gil_scoped_release unlocked;
          pool.discard();
        }
        poll.restore();
        throw py::error_already_set();
      }
    }
    auto [task, outcome] = pool.take();
    if (!outcome.error.empty()) {
      std::string text = outcome.error;
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      if (on_error == "raise") {
        throw Refused("Run " + std::to_string(k) + " of the grid: " + text);
      }
      answer.errors[k] = py::str(text);
    } else {
      warn_large_grid(outcome.large_ns, outcome.max_ns);
      answer.curves[k] = std::make_shared<Curve>(simulated_curve(*outcome.job->model, outcome.job->state->NS));
    }
    outcome.job.reset();  // the run's records go as soon as its curve is kept
    submit_next();
  }

  for (size_t a = 0; a < axes.size(); ++a) {
    py::list column;
    size_t repeat = 1;
    for (size_t b = a + 1; b < axes.size(); ++b) repeat *= axes[b].values.size();
    for (size_t k = 0; k < runs; ++k) column.append(axes[a].values[(k / repeat) % axes[a].values.size()]);
    answer.values[py::str(axes[a].name)] = py::module_::import("numpy").attr("array")(column);
  }
  return answer;
}

// The runs' arrays stacked row by row; shorter runs and refused ones are padded with NaN.
template <typename T, typename Get>
py::array_t<T> stacked(const GridAnswer& g, Get get) {
  size_t width = 0;
  for (const auto& c : g.curves) {
    if (c) width = std::max(width, c->i.size());
  }
  py::array_t<T> a({g.curves.size(), width});
  auto out = a.template mutable_unchecked<2>();
  for (size_t r = 0; r < g.curves.size(); ++r) {
    for (size_t k = 0; k < width; ++k) {
      out(r, k) = g.curves[r] && k < g.curves[r]->i.size() ? static_cast<T>(get(*g.curves[r], k))
                                                           : std::numeric_limits<T>::quiet_NaN();
    }
  }
  return a;
}

}  // namespace

void bind_grid(py::module_& module) {
  py::class_<GridAnswer>(module, "GridResult", R"doc(
The runs of zan.grid in grid order (first axis slowest). i, E and t are 2-D arrays, one
row per run, padded with NaN where a run has fewer points (NP per run in NP); values
holds each axis's value for every run; curves the Curve of each run (None for one
refused under on_error='skip', whose message is in errors).)doc")
      .def_readonly("values", &GridAnswer::values)
      .def_readonly("curves", &GridAnswer::curves)
      .def_readonly("errors", &GridAnswer::errors)
      .def_readonly("threads", &GridAnswer::threads, "Worker threads the grid ran on.")
      .def_property_readonly(
          "i",
          [](const GridAnswer& g) { return stacked<float>(g, [](const Curve& c, size_t k) { return c.i[k]; }); })
      .def_property_readonly("E",
                             [](const GridAnswer& g) {
                               return stacked<double>(g,
                                                      [](const Curve& c, size_t k) { return c.mv[k] / 1000.0; });
                             })
      .def_property_readonly("t",
                             [](const GridAnswer& g) {
                               return stacked<double>(g, [](const Curve& c, size_t k) {
                                 return point_time(*c.settings, static_cast<int>(k));
                               });
                             })
      .def_property_readonly("NP",
                             [](const GridAnswer& g) {
                               py::array_t<int> a(g.curves.size());
                               auto out = a.mutable_unchecked<1>();
                               for (size_t r = 0; r < g.curves.size(); ++r)
                                 out(r) = g.curves[r] ? static_cast<int>(g.curves[r]->i.size()) : 0;
                               return a;
                             })
      .def("__len__", [](const GridAnswer& g) { return g.curves.size(); });

  module.def("grid", &run_grid, py::arg("mechanism").none(false), py::arg("grid"), py::arg("threads") = 0,
             py::arg("on_error") = "raise", R"doc(
Simulates the mechanism at every point of a grid, on worker threads (0: all usable
cores; at most 4096, as the command line's --jobs), the GIL released while they run. grid maps names to sequences of values:
experiment settings by their attribute names ('SR', 'SI', 'TE', 'technique', ...) and
mechanism parameters as in fit ('E1', 'Ke1', 'Kf1', 'D2', 'conc1'; E in V; in a grid
'E1' is couple 1's E, the CA step potential is 'V1'). Each value is applied by the
screens' rules, as an assignment would be. The runs come back in grid order, the
same on any number of threads. A run ZAN refuses raises zan.RefusedValue naming the
run, or with on_error='skip' leaves its message in errors. Ctrl-C stops the grid.)doc");
}

}  // namespace zan::python
