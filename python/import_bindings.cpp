// Instrument exports for Python (Gamry, BioLogic EC-Lab, Metrohm NOVA, CH Instruments,
// PalmSens, plain CSV/TSV): read as the program's import reads them, into the experiment
// that reproduces them and the current on that experiment's own points, as the same
// Curve that a simulation file gives; and the rows as the file holds them.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <memory>
#include <string>

#include "import/import_curve.h"
#include "import/read_measured.h"
#include "python/bindings.h"
#include "python/curve.h"
#include "python/sim_job.h"

namespace zan::python {

namespace {

// Joins the two stages of an import into one Curve: the format and the measurement number come
// from the file as read, the settings, current, potentials, report and cycles from the experiment
// inferred out of it.
Curve imported_curve(const MeasuredCurve& measured, const ImportedCurve& imported, const std::string& path) {
  Curve c;
  // The settings as applying the import to a model leaves them.
  ExperimentParameters par = imported.par;
  // apply_import fills these buffers as well as par, but only par is kept; the buffers go when the
  // function returns, and current and potentials are taken from imported below.
  auto curves = std::make_unique<CurveBuffers>();
  apply_import(imported, par, *curves);
  // Held through a shared pointer to const, so copies of the Curve share one set of settings and
  // cannot alter it.
  c.settings = std::make_shared<const ExperimentParameters>(par);
  c.i = imported.iexp;
  c.mv = imported.epot;
  c.source = path;
  c.format = format_name(measured.format);
  c.report = imported.report;
  c.cycle = imported.cycle;
  c.cycles = imported.cycles;
  c.measurement = measured.measurement;
  return c;
}

// Copies v into a new array that Python owns, since the vectors passed here die with the caller's
// MeasuredCurve. An empty v gives an array of length 0.
py::array_t<double> array_of(const std::vector<double>& v) {
  py::array_t<double> a(v.size());
  std::copy(v.begin(), v.end(), a.mutable_data());
  return a;
}

}  // namespace

Curve read_export(const std::string& path, int cycle, bool invert_current, const py::object& mechanism,
                  int measurement) {
  // Negative numbers are refused before the file is opened; 0 goes on as the request for the
  // default choice.
  if (cycle < 0) throw Refused("cycle: 1 or more (0: the last complete one)");
  if (measurement < 0) throw Refused("measurement: 1 or more (0: the last)");
  ImportOptions options;
  options.measurement = measurement;
  options.cycle = cycle;
  options.invert_current = invert_current;
  ExperimentParameters base;
  // Takes a copy of the mechanism's experiment, so the import leaves the caller's Mechanism as it
  // was. With None, base keeps its default-constructed values.
  if (!mechanism.is_none()) base = mechanism.cast<ModelPtr>()->par;
  const MeasuredCurve measured = read_measured(path, measurement);
  return imported_curve(measured, import_curve(measured, options, base, path), path);
}

// A file that cannot be read also gives true: the || then stops before detect_data_format looks at
// the bytes.
bool is_m270(const std::string& path) {
  std::string bytes;
  return !read_whole_file(path, bytes) || detect_data_format(bytes) == DataFormat::M270;
}

void bind_import(py::module_& module) {
  module.def("read_export", &read_export, py::arg("path"), py::arg("cycle") = 0, py::arg("invert_current") = false,
             py::arg("mechanism") = py::none(), py::arg("measurement") = 0,
             R"doc(
Reads an instrument export (Gamry, EC-Lab, NOVA, CH Instruments, PalmSens, CSV/TSV;
told by its content) as ZAN imports it: the experiment that reproduces it (technique,
potentials, SI, SR/ST, ...) and the current resampled onto that experiment's points,
reductions positive. cycle: the cycle to import (0: the last complete one);
invert_current: the file writes reductions positive already; mechanism: whose
experiment supplies what the file does not state (default ZAN's defaults);
measurement: of a file that holds several (a PalmSens session, a Gamry file of tables
recorded apart), the one to read (0: the last), as --measurement N; the report lists
them. The Curve has the programme found in report, the format, cycle and cycles.)doc");
  module.def(
      "read_rows",
      [](const std::string& path, int measurement) {
        if (measurement < 0) throw Refused("measurement: 1 or more (0: the last)");
        const MeasuredCurve m = read_measured(path, measurement);
        py::dict d;
        d["format"] = format_name(m.format);
        d["E"] = array_of(m.E);
        d["I"] = array_of(m.I);
        // Both branches become py::object because the two sides of ?: need a common type.
        d["t"] = m.t.empty() ? py::object(py::none()) : py::object(array_of(m.t));
        // Given a pointer and no owner object, array_t copies the data, so the array outlives m.
        d["cycle"] = py::array_t<int>(m.cycle.size(), m.cycle.data());
        // The four keys are absent for other techniques, so a caller has to test for them.
        if (m.square_wave()) {
          d["Efwd"] = array_of(m.Efwd);
          d["Erev"] = array_of(m.Erev);
          d["Ifwd"] = array_of(m.Ifwd);
          d["Irev"] = array_of(m.Irev);
        }
        d["anodic_positive"] = m.anodic_positive;
        return d;
      },
      py::arg("path"), py::arg("measurement") = 0,
      "The rows of an instrument export as the file holds them, before any inference:\n"
      "E (V), I (A, the instrument's sign), t (s, or None), cycle; for square wave also\n"
      "Efwd, Erev, Ifwd, Irev; and format. measurement: as in read_export.");
}

}  // namespace zan::python
