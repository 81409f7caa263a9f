// zan.fit: ZAN's simplex best fit of a mechanism to one measured curve, or to a set
// of curves at once (the global fit), run as the program runs it after RUN in
// best-fit mode, without a question: the same selection rules ("o" of the mechanism
// screen), the same refusals ("Cannot fit: ..."), the same simplex, log and result.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <strings.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/app.h"
#include "engine/run_checks.h"
#include "fit/fit_checks.h"
#include "fit/fit_result.h"
#include "fit/fit_starts.h"
#include "fit/set_fit.h"
#include "fit/simplex.h"
#include "fit/single_fit.h"
#include "fit/starting_simplex.h"
#include "model/fit_set.h"
#include "model/keywords.h"
#include "model/measured_points.h"
#include "platform/platform.h"
#include "platform/presenter.h"
#include "python/bindings.h"
#include "python/curve.h"
#include "python/params.h"
#include "python/refusals.h"
#include "python/signal_poll.h"
#include "python/sim_job.h"
#include "setup/fit_command.h"

namespace zan::python {

namespace {

// ---- the keys of a fit run from Python

// The fit reads a waiting key at the end of every cycle (Esc ends it). Here a key is
// waiting only when Ctrl-C was pressed, and it is Esc; the fit runs with the GIL
// released, so the GIL is taken for the signal check. The one question a fit can
// ask, whether to go on with a grid too large, is answered Y, as simulate() does.
class ScriptKeys : public Presenter {
 public:
  explicit ScriptKeys(SignalPoll& poll) : poll_(poll) {}
  bool key_waiting() override {
    py::gil_scoped_acquire held;
    return poll_.check_now();
  }
  int next_key() override { return interrupted() ? 27 : 'Y'; }
  bool interrupted() {
    py::gil_scoped_acquire held;
    return poll_.check_now();
  }

 private:
  SignalPoll& poll_;
};

// A parameter the mechanism has not got is refused with the fit's own message.
void check_exists(const Model& m, const Param& p) {
  OptimizeList one;
  one.count = 1;
  one.codes[0] = static_cast<int16_t>(8 * (p.item - 1) + p.kind);
  const std::string why = p.item < 1 || p.item > 20 ? "Cannot fit: " + param_key(p.kind, p.item) + " names no item"
                                                    : selection_refusal(one, m.mech);
  if (!why.empty()) throw Refused(why);
}

// The value of a parameter in the mechanism, in its Python unit (E in V).
double current_value(const Model& m, const Param& p) {
  const int k = p.item - 1;  // REQUIRES: check_exists(m, p)
  switch (p.kind) {
    case PK_E: return m.mech.redox[k].E / 1000.0;
    case PK_KE: return m.mech.redox[k].Ke;
    case PK_A: return m.mech.redox[k].alpha;
    case PK_N: return m.mech.redox[k].n;
    case PK_KF: return m.mech.chem[k].Kf;
    case PK_KB: return m.mech.chem[k].Kb;
    case PK_D: return m.mech.D[k];
    default: return m.conc[k];
  }
}

// Selects the parameter with its starting value as the mechanism screen's "o" does.
void select(App& app, const Param& p, double value) {
  char line[96];
  std::snprintf(line, sizeof line, "o %s %d %.17g", FitKeywords[p.kind], p.item, value);
  if (!std::isfinite(value) || fit_command(app, line) != 10) {
    const std::string why = !std::isfinite(value)
                                ? std::string("the starting value must be a finite number")
                                : mechanism_refusal(p.kind, p.item - 1, items_of(p.kind, app.model.mech), value);
    throw Refused(command_error(line, why));
  }
}

// ---- the measured curves

// The records of a measured curve in a fit: its settings (those of the file when it
// carries them, else the mechanism's), its currents and potentials, and its ranges,
// as the program has them after loading the file and leaving the parameter screen.
void load_measured(Model& m, const Model& base, const Curve& c, const py::object& ranges) {
  copy_working_set(base, m);
  if (c.settings) m.par = *c.settings;
  m.mode = FileKind::M270;
  const int n = static_cast<int>(c.i.size());
  if (n < 1 || n > MAX_POINTS) throw Refused("A measured curve has 1 to 4000 points");
  m.curves.nexp = static_cast<int16_t>(n);
  std::copy(c.i.begin(), c.i.end(), m.curves.iexp);
  std::copy(c.mv.begin(), c.mv.end(), m.curves.eexp);
  m.curves.eexp_known = 1;
  m.scale = LinearScale{};
  m.scale.scaled = 1;
  m.ranges = FitRange{};
  if (ranges.is_none()) {
    // The whole curve from its first measurement (a CA's lead-in and point 0 of a
    // later cycle are none).
    m.ranges.nranges = 1;
    m.ranges.lo[0] = static_cast<int16_t>(std::min(first_measured_point(m.par), n - 1));
    m.ranges.hi[0] = static_cast<int16_t>(n);
    return;
  }
  for (const auto& r : ranges) {
    auto pair = r.cast<std::pair<long, long>>();
    if (m.ranges.nranges == MAX_RANGES) throw Refused("At most 10 ranges to optimise");
    if (pair.first < 0 || pair.second > n || pair.first >= pair.second) {
      throw Refused("Range (" + std::to_string(pair.first) + ", " + std::to_string(pair.second) +
                    ") is not within the curve's " + std::to_string(n) + " points");
    }
    m.ranges.lo[m.ranges.nranges] = static_cast<int16_t>(pair.first);
    m.ranges.hi[m.ranges.nranges] = static_cast<int16_t>(pair.second);
    ++m.ranges.nranges;
  }
}

// ---- the result

struct FitAnswer {
  py::dict values;     // parameter name -> value as simulated (E in V)
  double error = 0;    // 1 - r at the best vertex (global fit: the mean)
  std::string ending;  // "[c] Best Fitting Done", ...
  int cycles = 0;
  long simulations = 0;
  std::string log;                      // the fit log as the program writes it
  ModelPtr mechanism;                   // the mechanism with the best values
  py::list curves;                      // per curve a FitCurve: error, slope, intcp, best simulation
  py::dict std_error;                   // parameter name -> standard error, unit of values
  py::dict ci95;                        // parameter name -> (low, high), unit of values
  py::dict determined;                  // parameter name -> False when the curve does not fix it
  py::object correlation = py::none();  // numpy matrix, the order of values
  py::list verdicts;                    // why the answer should not be taken as it is; empty: sound
  int starts = 1;                       // simplexes run from spread starts
  int best_start = 0;                   // the start kept, 0-based
  int same_minimum = 1;                 // starts that reached the minimum kept, within the intervals
};

// The intervals of the fit in Python's units (E in V); a side the curve leaves open
// is inf, or 0 for the log kinds and -inf for the others.
void add_uncertainty(FitAnswer& a, const FitUncertainty& u) {
  const size_t n = u.params.size();
  if (!u.computed) return;
  for (const ParamInterval& p : u.params) {
    const int kind = p.code.kind();
    const double to_py = kind == PK_E ? 1e-3 : 1;
    const py::str key(param_key(kind, p.code.index() + 1));
    a.std_error[key] = p.std_error * to_py;
    a.ci95[key] = py::make_tuple(p.low * to_py, p.high * to_py);
    a.determined[key] = p.determined();
  }
  py::array_t<double> c({n, n});
  auto view = c.mutable_unchecked<2>();
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j)
      view(static_cast<py::ssize_t>(i), static_cast<py::ssize_t>(j)) = u.correlation[i * n + j];
  a.correlation = c;
}

// One measured curve's part of the answer.
struct FitCurve {
  double error = 0;      // 1 - r of this curve at the best vertex
  double slope = 1;      // slope x simulated + intcp matches the measured current
  double intcp = 0;      // A
  py::object simulated;  // the best simulation, a Curve
};

py::object curve_entry(const CurveResult& r, const Model& m) {
  FitCurve c;
  c.error = r.error;
  c.slope = r.slope;
  c.intcp = r.intcp;
  c.simulated = py::cast(simulated_curve(m, 0));
  return py::cast(std::move(c));
}

std::string read_memstream(std::FILE* f, char*& buffer, size_t& size) {
  std::fclose(f);
  std::string text(buffer ? buffer : "", size);
  std::free(buffer);
  return text;
}

FitAnswer run(const ModelPtr& base, const py::object& data, const py::object& params, int limit,
              const py::object& ranges, int threads, int starts) {
  if (starts < 1 || starts > MAX_FIT_STARTS) {
    throw Refused("starts: a fit runs from 1 to " + std::to_string(MAX_FIT_STARTS) + " starts");
  }
  SignalPoll poll;
  ScriptKeys keys(poll);
  Platform platform;
  platform.attach(&keys);
  auto app = std::make_unique<App>(platform);
  app->fit_starts = starts;
  app->fit_threads = threads;
  Model& m = app->model;

  // The curves: one, or a list for a global fit.
  std::vector<std::shared_ptr<Curve>> measured;
  const bool global = !py::isinstance<Curve>(data);
  if (global) {
    for (const auto& c : data) {
      if (!py::isinstance<Curve>(c)) {
        throw py::type_error("fit: curve " + std::to_string(measured.size() + 1) + " of the list is " +
                             py::repr(c).cast<std::string>() + ", not a Curve");
      }
      measured.push_back(c.cast<std::shared_ptr<Curve>>());
    }
    if (measured.empty() || measured.size() > static_cast<size_t>(MAX_SET_CURVES)) {
      throw Refused("A global fit takes 1 to 10 curves");
    }
  } else {
    measured.push_back(data.cast<std::shared_ptr<Curve>>());
  }
  load_measured(m, *base, *measured[0], ranges);
  // The parameter screen's derivations before RUN.
  m.par = run_settings(m);

  // The selection, in the order given, starting where the mechanism stands unless a
  // starting value is given.
  std::vector<Param> selected;
  const bool with_start = py::isinstance<py::dict>(params);
  // One name alone is a selection of one, not a sequence of letters.
  const py::object names = py::isinstance<py::str>(params) ? py::object(py::make_tuple(params)) : params;
  for (const auto& entry : names) {
    const Param p = parse_param(py::str(entry).cast<std::string>());
    check_exists(m, p);
    const double start =
        with_start ? py::reinterpret_borrow<py::dict>(params)[entry].cast<double>() : current_value(m, p);
    select(*app, p, start);
    selected.push_back(p);
  }
  if (selected.empty()) throw Refused("Cannot fit: no parameter is selected");
  build_starting_simplex(m.opt, m.simplex);

  std::unique_ptr<FitSet> set;
  if (global) {
    set = std::make_unique<FitSet>();
    set->threads = threads;
    for (size_t k = 0; k < measured.size(); ++k) {
      SetCurve c;
      c.file = measured[k]->source;
      c.model = std::make_unique<Model>();
      load_measured(*c.model, m, *measured[k], ranges);
      if (k == 0) {
        c.model->par = m.par;  // the first curve is the one the set-up showed
      } else {
        // As the set file's reader leaves every curve's programme.
        ExperimentParameters& p = c.model->par;
        if (p.technique != Technique::CA) align_potentials(p);
        p.NP = count_points_rounding_times(p);
        // The first curve's settings were checked with the run's; every other
        // curve's experiment is checked as a run of its own would be.
        const std::string why = poison_refusal(c.model->mech, c.model->conc, p);
        if (!why.empty()) throw Refused("Curve " + std::to_string(k + 1) + " (" + c.file + "): " + why);
      }
      set->curves.push_back(std::move(c));
    }
    show_set_curve(m, *set);
  }
  const std::string why = set ? set_refusal(m, *set) : fit_refusal(m);
  if (!why.empty()) throw Refused(why);

  app->gfx.init();
  app->gfx.enter();
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* log = open_memstream(&buffer, &size);
  if (!log) throw std::bad_alloc();
  FitResult r;
  try {
    py::gil_scoped_release unlocked;
    r = set ? run_set_fit(*app, *set, limit, log) : run_fit(*app, limit, log);
  } catch (...) {
    read_memstream(log, buffer, size);
    throw;
  }
  FitAnswer a;
  a.log = read_memstream(log, buffer, size);
  if (poll.restore()) throw py::error_already_set();

  for (const FittedValue& v : r.values) {
    const int kind = v.code % 8;
    a.values[py::str(param_key(kind, v.code / 8 + 1))] = kind == PK_E ? v.value / 1000.0 : v.value;
  }
  const Simplex& s = m.simplex;
  a.error = s.err[s.best];
  a.ending = r.ending;
  a.cycles = r.cycles;
  a.simulations = r.simulations;
  a.mechanism = copy_model(*base);
  apply_vertex(m.opt, s, s.best, a.mechanism->mech, a.mechanism->conc);
  add_uncertainty(a, r.uncertainty);
  a.starts = r.starts;
  a.best_start = r.best_start;
  a.same_minimum = r.same_minimum;
  for (const std::string& v : r.verdicts) a.verdicts.append(from_cp437(v.c_str()));
  if (set) {
    for (size_t k = 0; k < set->curves.size(); ++k)
      a.curves.append(curve_entry(r.curves[k], *set->curves[k].model));
  } else {
    a.curves.append(curve_entry(r.curves[0], m));
  }
  return a;
}

}  // namespace

void bind_fit(py::module_& module) {
  py::class_<FitCurve>(module, "FitCurve", "One measured curve of a fit: result.curves[k].")
      .def_readonly("error", &FitCurve::error, "1 - r of this curve at the best vertex.")
      .def_readonly("slope", &FitCurve::slope, "slope x simulated.i + intcp matches the measured current.")
      .def_readonly("intcp", &FitCurve::intcp, "The offset of that line, A.")
      .def_readonly("simulated", &FitCurve::simulated, "The best simulation of this curve (a Curve).")
      .def(
          "__getitem__",
          [](const FitCurve& c, const std::string& key) -> py::object {
            // The names as keys too: result.curves[k]["slope"] reads as it did.
            if (key == "error") return py::float_(c.error);
            if (key == "slope") return py::float_(c.slope);
            if (key == "intcp") return py::float_(c.intcp);
            if (key == "simulated") return c.simulated;
            throw py::key_error(key);
          },
          py::arg("key"))
      .def("__repr__", [](const FitCurve& c) {
        return "FitCurve(error=" + std::to_string(c.error) + ", slope=" + std::to_string(c.slope) +
               ", intcp=" + std::to_string(c.intcp) + ")";
      });

  py::class_<FitAnswer>(module, "FitResult", "The answer of zan.fit.")
      .def_readonly("values", &FitAnswer::values,
                    "The fitted parameters at the best vertex, as simulated (E in V).")
      .def_readonly("error", &FitAnswer::error,
                    "1 - r at the best vertex (a global fit: the mean over the curves).")
      .def_readonly("ending", &FitAnswer::ending, "The fit's last message, as '[12] Best Fitting Done'.")
      .def_readonly("cycles", &FitAnswer::cycles)
      .def_readonly("simulations", &FitAnswer::simulations)
      .def_property_readonly(
          "log", [](const FitAnswer& a) { return from_cp437(a.log.c_str()); },
          "The fit log, one table per cycle, as ZAN writes it (its code-page-437 text decoded).")
      .def_readonly("mechanism", &FitAnswer::mechanism, "A copy of the mechanism with the fitted values.")
      .def_readonly("curves", &FitAnswer::curves,
                    "Per measured curve a FitCurve: its error, the slope and intcp that scale\n"
                    "the best simulation onto it, and that simulation (simulated, a Curve).")
      .def_readonly("stderr", &FitAnswer::std_error,
                    "The standard error of each fitted value, in the unit of values (E in V);\n"
                    "for Ke, Kf, Kb and D the value times the error of its logarithm.")
      .def_readonly("ci95", &FitAnswer::ci95,
                    "The 95 % interval of each fitted value, (low, high) in the unit of values;\n"
                    "a side the curve leaves open is inf, or 0 (-inf for E, alpha, n, conc).")
      .def_readonly("determined", &FitAnswer::determined,
                    "False for a value the curve does not constrain (its interval spans more\n"
                    "than two decades, or moving it moves nothing).")
      .def_readonly("correlation", &FitAnswer::correlation,
                    "The correlation matrix of the fitted values (numpy), in the order of values;\n"
                    "NaN for a value that moves nothing.")
      .def_readonly("verdicts", &FitAnswer::verdicts,
                    "Why the fit should not be taken as it stands, one sentence each with its\n"
                    "reason (E outside the fitted potentials, a scale off 1 by more than 10, 1 - r\n"
                    "above 0.01, a value at the edge of what the fit takes, residuals with a\n"
                    "shape, an ending before convergence); empty for a sound fit.")
      .def_readonly("starts", &FitAnswer::starts, "The simplexes the fit ran from spread starts.")
      .def_readonly("best_start", &FitAnswer::best_start,
                    "The start whose minimum was kept (0: the values given).")
      .def_readonly("same_minimum", &FitAnswer::same_minimum,
                    "How many starts reached the minimum kept (their best values within its 95 % intervals).")
      .def("__repr__", [](const FitAnswer& a) {
        return "FitResult(" + py::repr(a.values).cast<std::string>() + ", error=" + std::to_string(a.error) +
               ", '" + a.ending + "')";
      });

  module.def("fit", &run, py::arg("mechanism").none(false), py::arg("curve").none(false), py::arg("params"),
             py::arg("limit") = 0, py::arg("ranges") = py::none(), py::arg("threads") = 0, py::arg("starts") = 1,
             R"doc(
Fits the mechanism to a measured curve with ZAN's simplex, or to a list of curves at
once (the global fit: one mechanism, each curve with its own experiment; the error is
the mean of theirs). The shape is fitted: the error is 1 - r, the correlation of the
simulated and measured currents over the ranges, with a least-squares scale and offset.

params: the parameters to vary, as 'E1', 'Ke1', 'alpha1', 'n1' (couple 1), 'Kf1', 'Kb1'
  (reaction 1), 'D2', 'conc2' (species 2); a list starts each where the mechanism
  stands, a dict {'E1': -0.47, 'Ke1': 0.05} from the values given (E in V).
limit: most cycles (0: until converged). ranges: [(lo, hi), ...] point ranges lo <= j <
  hi to compare (default: the whole curve). threads: worker threads of a global fit
  (0: one per curve) and of the starts (0: one per start); the result is the same for any
  number. starts: simplexes run at once from starts spread around the values given (E
  within 0.2 V, rate constants, Ke and D within a decade), the best kept.

Each curve is simulated with the settings of its file (a .sim or M270 file carries
them) or else with the mechanism's. A fit that cannot mean anything is refused with
ZAN's "Cannot fit: ..." (zan.RefusedValue). Ctrl-C ends the fit at the end of its
cycle and raises KeyboardInterrupt. The mechanism is not changed; the result holds a
copy with the fitted values.)doc");
}

}  // namespace zan::python
