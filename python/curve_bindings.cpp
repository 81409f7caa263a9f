// Curves for Python: simulate(), the curve files, and the Curve class with its numpy
// arrays. Potentials are volts, currents amperes (reduction positive, as ZAN plots
// them), times seconds.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <strings.h>
#include <cmath>
#include <memory>
#include <string>

#include "files/curve_file.h"
#include "files/file_access.h"
#include "files/m270_file.h"
#include "model/measured_points.h"
#include "python/bindings.h"
#include "python/curve.h"
#include "python/signal_poll.h"
#include "python/sim_job.h"

namespace zan::python {

Curve simulated_curve(const Model& m, int16_t NS) {
  Curve c;
  c.settings = std::make_shared<const ExperimentParameters>(m.par);
  const int n = m.par.NP;
  const LinearScale unscaled;  // the writer's slope 1 and intercept 0 (+0 for a -0 current)
  c.i.resize(n);
  c.mv.assign(m.curves.epot, m.curves.epot + n);
  for (int k = 0; k < n; ++k) c.i[k] = unscaled.slope * m.curves.isim[k] + unscaled.intcp;
  c.source = "simulate";
  c.NI = m.par.NI;
  c.NS = NS;
  c.accuracy = m.curves.accuracy;
  return c;
}

// The point count is nexp and not par.NP, and the potentials come from epot, so the curve reflects
// what the reader loaded. Without with_settings the settings pointer stays null, which later makes
// t, technique and the square-wave arrays None.
Curve experimental_curve(const Model& m, bool with_settings, const std::string& source) {
  Curve c;
  if (with_settings) c.settings = std::make_shared<const ExperimentParameters>(m.par);
  const int n = m.curves.nexp;
  c.i.assign(m.curves.iexp, m.curves.iexp + n);
  c.mv.assign(m.curves.epot, m.curves.epot + n);
  c.source = source;
  return c;
}

// Rebuilds a model around the curve, because the writer takes its input from a Model. REQUIRES: i
// and mv of equal length, no longer than the model's point arrays.
void write_curve(const Curve& c, const std::string& path) {
  if (!c.settings) {
    throw Refused("A curve without the settings of its experiment (an ASCII curve) cannot be written");
  }
  // On the heap, since a Model holds whole point arrays.
  auto m = std::make_unique<Model>();
  m->par = *c.settings;
  const int n = static_cast<int>(c.i.size());
  // Must follow the copy of the settings, which brings its own NP; the count written has to be
  // that of the points copied below.
  m->par.NP = static_cast<int16_t>(n);
  std::copy(c.i.begin(), c.i.end(), m->curves.isim);
  std::copy(c.mv.begin(), c.mv.end(), m->curves.epot);
  put_curve(*m, path);
}

namespace {

// ---- numpy arrays of a curve (copies: the curve stays as it was read or simulated)

py::array_t<double> volts(const std::vector<int16_t>& mv) {
  py::array_t<double> a(mv.size());
  auto out = a.mutable_unchecked<1>();
  // Dividing by a double keeps the fraction: -470 mV gives -0.47 V.
  for (size_t k = 0; k < mv.size(); ++k) out(k) = mv[k] / 1000.0;
  return a;
}

py::array_t<float> currents(const std::vector<float>& i) {
  py::array_t<float> a(i.size());
  auto out = a.mutable_unchecked<1>();
  for (size_t k = 0; k < i.size(); ++k) out(k) = i[k];
  return a;
}

bool is_swv(const Curve& c) { return c.settings && c.settings->technique == Technique::SWV; }

// Square-wave layout of the stored cycle: point 0 at IP, then per potential step a
// forward pulse (beyond the staircase in the scan direction) and a reverse pulse.
// A run of more cycles that stores one before the last holds the later cycles
// after it; NP of one cycle counts 2 x steps + segments.
size_t swv_pairs(const Curve& c) {
  // REQUIRES: settings present; per_step makes sure of it by testing is_swv first.
  const ExperimentParameters& p = *c.settings;
  size_t cycle = c.i.size();
  // The two stored cycles are taken as equally long. With NC 3 and SC 2, 404 points are 202 per
  // cycle; with 2 segments that leaves (202 - 2) / 2 = 100 steps.
  if (p.NC > 1 && p.SC != p.NC) cycle /= 2;
  const size_t segments = p.segments > 0 ? static_cast<size_t>(p.segments) : 1;
  // The comparison keeps the unsigned subtraction from wrapping on a very short curve, which gives
  // 0 steps. As segments is at least 1 here, the last index used, 2 x steps, stays below the
  // cycle's length.
  return cycle > segments ? (cycle - segments) / 2 : 0;
}

// One value of type T per square-wave step k, from the points of its forward pulse
// (1 + 2k) and its reverse pulse (2 + 2k); None for another technique.
template <typename T, typename Value>
py::object per_step(const Curve& c, Value value) {
  // Returning before swv_pairs is what protects its use of the settings.
  if (!is_swv(c)) return py::none();
  const size_t n = swv_pairs(c);
  py::array_t<T> a(n);
  auto out = a.template mutable_unchecked<1>();
  // Step 0 reads points 1 and 2, step 3 reads points 7 and 8; point 0, at the initial potential,
  // belongs to no step.
  for (size_t k = 0; k < n; ++k) out(k) = value(1 + 2 * k, 2 + 2 * k);
  return a;
}

// Loads the file into m and then copies the curve out of it. Only the ASCII kind drops the
// settings: m.par then still holds what the model had before, which says nothing about the file.
Curve curve_from_file(Model& m, const std::string& path, char kind) {
  switch (kind) {
    case 'S': get_sim(m, path); return experimental_curve(m, true, path);
    case 'P': get_ascii(m, path); return experimental_curve(m, false, path);
    default: get_m270(m, path); return experimental_curve(m, true, path);
  }
}

// Each read starts from a fresh model, so no setting of an earlier file can show up in the curve.
// The model is dropped on return, the curve holding its own copies.
Curve read_as(const std::string& path, char kind) {
  ModelPtr m = new_model();
  return curve_from_file(*m, path, kind);
}

// The kind of a curve file by its extension, as the program decides it at start-up:
// ".sim" a simulation file, ".prn" an ASCII curve, any other an M270 data file.
char kind_of(const std::string& path) {
  // The directory is cut off first, so that a dot in a folder name is not taken for the start of
  // the extension.
  const std::string base = base_name(path);
  // The extension starts at the first dot: "run.sim" gives ".sim", but "run.2.sim" gives ".2.sim"
  // and so falls to the last case.
  const size_t dot = base.find('.');
  const std::string ext = dot == std::string::npos ? std::string() : base.substr(dot);
  if (strcasecmp(ext.c_str(), ".sim") == 0) return 'S';
  if (strcasecmp(ext.c_str(), ".prn") == 0) return 'P';
  if (strcasecmp(ext.c_str(), ".mec") == 0 || strcasecmp(ext.c_str(), ".fit") == 0) {
    throw Refused("[" + path + "] is a mechanism or best-fit file, not a curve");
  }
  return 'M';
}

}  // namespace

void warn_large_grid(int large_ns, int max_ns) {
  if (large_ns == 0) return;
  // The program asks "Do you want to continue the simulation"; a script goes on with
  // the largest grid, and is told so.
  const std::string text =
      "NS too large [" + std::to_string(large_ns) + "]. Max space grid allowed: " + std::to_string(max_ns);
  if (PyErr_WarnEx(PyExc_RuntimeWarning, text.c_str(), 1) != 0) throw py::error_already_set();
}

void bind_curves(py::module_& module) {
  py::class_<Curve, std::shared_ptr<Curve>>(module, "Curve", R"doc(
A simulated or measured curve. E (V, float64), i (A, float32: the engine's and the
files' precision; reductions positive) and t (s) are numpy arrays of one entry per
point, laid out as the curve files are; measured marks the points that are
measurements (a CA's ten lead-in points and point 0 of a stored later cycle are not),
so c.i[c.measured] is the curve ZAN plots and fits. For square-wave voltammetry
forward, reverse and net hold the two pulses of each potential step and their
difference, at the staircase potentials E_step.)doc")
      .def_property_readonly(
          "E", [](const Curve& c) { return volts(c.mv); }, "Potential of each point, V.")
      .def_property_readonly(
          "i", [](const Curve& c) { return currents(c.i); }, "Current of each point, A (reduction positive).")
      .def_property_readonly(
          "t",
          [](const Curve& c) -> py::object {
            if (!c.settings) return py::none();
            py::array_t<double> a(c.i.size());
            auto out = a.mutable_unchecked<1>();
            for (size_t k = 0; k < c.i.size(); ++k) out(k) = point_time(*c.settings, static_cast<int>(k));
            return a;
          },
          "Time of each point, s, as ZAN's ASCII curve file gives it (None without settings).")
      .def_property_readonly(
          "measured",
          [](const Curve& c) {
            // The places of the layout that hold no measurement (a CA's ten lead-in
            // points, point 0 of a later cycle) are False; a curve without settings
            // has no such places.
            const int first = c.settings ? first_measured_point(*c.settings) : 0;
            py::array_t<bool> a(c.i.size());
            auto out = a.mutable_unchecked<1>();
            for (size_t k = 0; k < c.i.size(); ++k) out(k) = static_cast<int>(k) >= first;
            return a;
          },
          "True for each point that is a measurement (a simulated sample of the programme):\n"
          "False for a CA's ten lead-in points at IP and for point 0 of a stored later cycle\n"
          "(SC >= 2), which the file layout keeps. c.E[c.measured], c.i[c.measured] are what\n"
          "ZAN plots and fits.")
      .def_property_readonly(
          "technique",
          [](const Curve& c) -> py::object {
            if (!c.settings) return py::none();
            return py::str(technique_name(c.settings->technique));
          },
          "'CV', 'SWV', 'CA' or 'SDC' (None for an ASCII curve).")
      .def_property_readonly(
          "experiment",
          [](const Curve& c) -> py::object {
            if (!c.settings) return py::none();
            ModelPtr copy = new_model();
            copy->par = *c.settings;
            return py::cast(ExperimentRef{copy});
          },
          "A copy of the settings of the curve's experiment (None for an ASCII curve).")
      .def_property_readonly(
          "forward", [](const Curve& c) { return per_step<float>(c, [&c](size_t f, size_t) { return c.i[f]; }); },
          "SWV: current of the forward pulse of each step, A.")
      .def_property_readonly(
          "reverse", [](const Curve& c) { return per_step<float>(c, [&c](size_t, size_t r) { return c.i[r]; }); },
          "SWV: current of the reverse pulse of each step, A.")
      .def_property_readonly(
          "net",
          [](const Curve& c) {
            return per_step<double>(
                c, [&c](size_t f, size_t r) { return static_cast<double>(c.i[f]) - static_cast<double>(c.i[r]); });
          },
          "SWV: forward minus reverse current of each step, A.")
      .def_property_readonly(
          "E_step",
          [](const Curve& c) {
            return per_step<double>(c, [&c](size_t f, size_t r) { return (c.mv[f] + c.mv[r]) / 2000.0; });
          },
          "SWV: staircase potential of each step (the middle of its two pulses), V.")
      .def_property_readonly(
          "NI", [](const Curve& c) -> py::object { return c.NI ? py::object(py::int_(c.NI)) : py::none(); },
          "Simulation: time steps per potential step of the run (None for a file).")
      .def_property_readonly(
          "NS", [](const Curve& c) -> py::object { return c.NI ? py::object(py::int_(c.NS)) : py::none(); },
          "Simulation: outermost box of the grid (None for a file).")
      .def_property_readonly(
          "accuracy",
          [](const Curve& c) -> py::object {
            return c.accuracy >= 0 ? py::object(py::float_(c.accuracy)) : py::none();
          },
          "Simulation with an accuracy target (experiment.AC): the estimated discretisation\n"
          "error of the peak current (CA: of the first sample) as a fraction, e.g. 0.0005;\n"
          "None without a target and for a file.")
      .def_readonly("format", &Curve::format, "An instrument export: its format ('' otherwise).")
      .def_readonly("report", &Curve::report, "An instrument export: the programme found, one line each.")
      .def_readonly("cycle", &Curve::cycle, "An instrument export: the cycle imported (0 otherwise).")
      .def_readonly("cycles", &Curve::cycles,
                    "An instrument export: the complete cycles the file holds (an incomplete one is\n"
                    "not counted; the report names it).")
      .def_readonly("measurement", &Curve::measurement,
                    "An instrument export: the measurement read of a file of several (1 of a file of\n"
                    "one; 0 otherwise).")
      .def_readonly("source", &Curve::source, "'simulate' or the path of the file read.")
      .def(
          "with_current",
          [](const Curve& c, const py::array_t<double, py::array::c_style | py::array::forcecast>& i) {
            if (i.ndim() != 1 || static_cast<size_t>(i.shape(0)) != c.i.size()) {
              throw Refused("with_current: " + std::to_string(c.i.size()) + " currents are needed");
            }
            Curve out = c;
            auto in = i.unchecked<1>();
            for (size_t k = 0; k < out.i.size(); ++k) {
              out.i[k] = static_cast<float>(in(k));
              if (!std::isfinite(out.i[k]))
                throw Refused("with_current: current " + std::to_string(k) + " is no finite 32-bit number");
            }
            out.source = "with_current";
            out.NI = out.NS = 0;
            return out;
          },
          py::arg("i"),
          "A copy of the curve with other currents (A, one per point): the same potentials and\n"
          "settings, as a measurement of the same experiment would have them.")
      .def("__len__", [](const Curve& c) { return c.i.size(); })
      .def("write", &write_curve, py::arg("path"),
           "Writes the curve as ZAN does: a simulation file when the name ends in exactly\n"
           "'.sim', an ASCII curve file (E i t) otherwise.")
      .def("__repr__", [](const Curve& c) {
        std::string t = c.settings ? py::str(py::cast(c).attr("technique")).cast<std::string>() : "ASCII";
        return "Curve(" + t + ", " + std::to_string(c.i.size()) + " points, " + c.source + ")";
      });

  module.def(
      "simulate",
      [](const ModelPtr& m) {
        auto job = std::make_unique<SimJob>(*m);
        SignalPoll poll;
        JobObserver observer([&poll] { return poll(); });
        {
          py::gil_scoped_release unlocked;
          job->run(observer);  // stopped only by the poll
        }
        if (poll.restore()) throw py::error_already_set();
        warn_large_grid(observer.large_ns, observer.max_ns);
        return simulated_curve(*job->model, job->state->NS);
      },
      py::arg("mechanism").none(false), R"doc(
Simulates the experiment of the mechanism as ZAN's simulation mode does on RUN and
returns the Curve: the same numbers, bit for bit, that ZAN saves in its .sim file. The
mechanism is not changed; the settings the run used are in curve.experiment. Ctrl-C
(KeyboardInterrupt) stops a long run. A grid that needs more boxes than the profile
holds goes on with the largest one, with a RuntimeWarning.)doc");

  module.def(
      "read_sim", [](const std::string& path) { return read_as(path, 'S'); }, py::arg("path"),
      "Reads a ZAN simulation file (.sim): the curve and its settings.");
  module.def(
      "read_prn", [](const std::string& path) { return read_as(path, 'P'); }, py::arg("path"),
      "Reads an ASCII curve file (.prn): E and i by its column letters; no settings.");
  module.def(
      "read_m270", [](const std::string& path) { return read_as(path, 'M'); }, py::arg("path"),
      "Reads an M270 data file; its programme is aligned on the first measured potential\n"
      "and checked as ZAN checks it.");
  module.def(
      "read_curve",
      [](const std::string& path) {
        const char kind = kind_of(path);
        if (kind == 'M' && !is_m270(path)) return read_export(path, 0, false, py::none());
        return read_as(path, kind);
      },
      py::arg("path"),
      "Reads a curve file as ZAN does at start-up: .sim, .prn by extension; any other an\n"
      "M270 file when its title says so, else an instrument export (read_export).");
}

}  // namespace zan::python
