// Shared pieces of the Python bindings: the object that holds a mechanism for
// Python, and the registration of each group of classes and functions.
#pragma once

#include <pybind11/pybind11.h>

#include <memory>
#include <string>

#include "model/model.h"

namespace zan::python {

namespace py = pybind11;

/// A mechanism and its experiment as Python holds them: the records of one ".mec"
/// file. Views of species, couples, reactions and the experiment share it.
using ModelPtr = std::shared_ptr<Model>;

/// The experiment of a model, as the Python class Experiment.
struct ExperimentRef {
  ModelPtr m;
  ExperimentParameters& p() const { return m->par; }
};

/// A fresh model as the program starts: default settings, NI 1, nothing loaded.
ModelPtr new_model();

/// A fresh model holding a copy of m's mechanism and experiment.
ModelPtr copy_model(const Model& m);

/// Text of the program's files (code page 437) to Python text, and back; text that
/// code page 437 cannot carry is refused.
std::string to_cp437(const std::string& utf8);
py::str from_cp437(const char* bytes);

/// Names of the parameter kinds (ParamKind order) as Python writes them: "E", "Ke",
/// "alpha", "n", "Kf", "Kb", "D", "conc".
extern const char* const kParamNames[8];

/// The name of a technique as Python shows it: "CV", "SWV", "CA" or "SDC".
const char* technique_name(Technique t);

/// The Python exception classes of the module (set by bind_errors).
extern PyObject* ZanError;      // zan.Error: a message of the program (a bad file, a run refused)
extern PyObject* RefusedError;  // zan.RefusedValue: a value one of the program's rules refuses

void bind_errors(py::module_& m);
void bind_mechanism(py::module_& m);
void bind_curves(py::module_& m);
void bind_fit(py::module_& m);
void bind_grid(py::module_& m);
void bind_import(py::module_& m);

}  // namespace zan::python
