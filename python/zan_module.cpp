// The Python module zan: ZAN's engine, files and fit for notebooks and scripts.
#include <pybind11/pybind11.h>

#include <cstring>
#include <exception>
#include <string>

#include "base/fatal_error.h"
#include "python/bindings.h"
#include "python/sim_job.h"

namespace zan::python {

// Both stay null until bind_errors fills them; the references are then kept, since the translator
// reads them whenever one of the two errors crosses into Python.
PyObject* ZanError = nullptr;
PyObject* RefusedError = nullptr;

namespace {

// The program's messages end their lines for its console ("\n\r", "\r\n"); Python
// shows plain line feeds and no trailing line end.
std::string python_message(const char* text) {
  std::string s;
  for (const char* p = text; *p; ++p) {
    // Dropping each carriage return turns both kinds of line end into a plain line feed, which the
    // loop below then strips from the end of the text.
    if (*p != '\r') s += *p;
  }
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

}  // namespace

std::string to_cp437(const std::string& utf8) {
  py::str text(utf8);
  PyObject* bytes = PyUnicode_AsEncodedString(text.ptr(), "cp437", "strict");
  if (!bytes) {
    // The failed encoding left a Python error set; it is cleared because the C++ exception Refused
    // takes its place.
    PyErr_Clear();
    throw Refused("text that code page 437 cannot carry: " + utf8);
  }
  std::string out(PyBytes_AS_STRING(bytes), static_cast<size_t>(PyBytes_GET_SIZE(bytes)));
  Py_DECREF(bytes);
  return out;
}

py::str from_cp437(const char* bytes) {
  PyObject* text = PyUnicode_Decode(bytes, static_cast<Py_ssize_t>(std::strlen(bytes)), "cp437", "strict");
  if (!text) throw py::error_already_set();
  // The decoder returned a new reference, which is taken over without a further count; borrowing
  // it would leak the string.
  return py::reinterpret_steal<py::str>(text);
}

void bind_errors(py::module_& m) {
  ZanError = PyErr_NewExceptionWithDoc(
      "zan.Error", "A message of ZAN itself: a file it cannot read or write, a wrong file, a run it refuses.",
      PyExc_RuntimeError, nullptr);
  // Two bases let a script catch a refused value as zan.Error or as ValueError; ZanError must
  // therefore be created first.
  py::tuple bases = py::make_tuple(py::handle(ZanError), py::handle(PyExc_ValueError));
  RefusedError = PyErr_NewExceptionWithDoc(
      "zan.RefusedValue", "A value that one of ZAN's rules refuses; nothing was changed.", bases.ptr(), nullptr);
  m.attr("Error") = py::handle(ZanError);
  m.attr("RefusedValue") = py::handle(RefusedError);
  // Handles two types only: any other exception leaves the lambda, and pybind11 passes it to its
  // other translators.
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const Refused& e) {
      PyErr_SetString(RefusedError, e.what());
    } catch (const FatalError& e) {
      PyErr_SetString(ZanError, python_message(e.what()).c_str());
    }
  });
}

}  // namespace zan::python

PYBIND11_MODULE(zan, m) {
  using namespace zan::python;
  m.doc() = R"doc(ZAN from Python: mechanisms, simulations, curve files and fits.

    import zan
    m = zan.read_mechanism("revers.mec")
    m.experiment.SR = 0.1              # V/s
    c = zan.simulate(m)                # c.E (V), c.i (A), c.t (s): numpy arrays
    c.write("revers.sim")              # the file ZAN itself would write

Units are those of ZAN's mechanism files: V, s, V/s, mM, cm2/s, cm/s, cm2, ohm, uF,
degrees C. Errors of ZAN raise zan.Error with ZAN's message; a value one of its rules
refuses raises zan.RefusedValue (also a ValueError).)doc";
  m.attr("__version__") = "2.4";
  // Comes first so that both exception types exist before the other bindings are made.
  bind_errors(m);
  bind_mechanism(m);
  bind_curves(m);
  bind_fit(m);
  bind_grid(m);
  bind_import(m);
}
