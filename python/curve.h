// A current-potential (or current-time) curve as Python sees it: a simulated one or
// one read from a file, with the settings of the experiment that produced it when
// they are known.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/model.h"
#include "python/bindings.h"

namespace zan::python {

struct Curve {
  /// The settings of the curve's experiment; nullptr for a file that carries none
  /// (an ASCII curve file).
  std::shared_ptr<const ExperimentParameters> settings;
  std::vector<float> i;     // current of each point, A (reduction positive)
  std::vector<int16_t> mv;  // potential of each point, whole mV
  std::string source;       // "simulate" or the file's path
  int16_t NI = 0;           // simulation only: time steps per potential step
  int16_t NS = 0;           // simulation only: outermost box of the grid
  double accuracy = -1;     // simulation with AC only: estimated relative error of the peak
  // An instrument export only: its format, the programme found (one line each), the
  // cycle imported of the complete cycles the file holds, and the measurement read.
  std::string format;
  std::vector<std::string> report;
  int cycle = 0, cycles = 0;
  int measurement = 0;  // of a file of several, the one read (1-based); 1 for a file of one
};

/// The curve of a finished simulation: the points as the simulation file stores them
/// (currents scaled by the default slope 1 and intercept 0, as the writer does).
Curve simulated_curve(const Model& m, int16_t NS);

/// The curve held as the experimental curve of m (nexp points of iexp and epot), with
/// m's settings when with_settings is set.
Curve experimental_curve(const Model& m, bool with_settings, const std::string& source);

/// Warns (RuntimeWarning, with the program's text) when a run went on with a grid of
/// max_ns boxes where it needed large_ns (0: it did not).
void warn_large_grid(int large_ns, int max_ns);

/// An instrument export read as the program imports it (measurement 0: the last, cycle
/// 0: the last complete one); mechanism (a Mechanism or None) supplies the settings the
/// file does not.
Curve read_export(const std::string& path, int cycle, bool invert_current, const py::object& mechanism,
                  int measurement = 0);

/// True when the file is an M270 data file by its content (or cannot be read: the
/// M270 reader then says so).
bool is_m270(const std::string& path);

/// Writes the curve as a simulation file (name ending ".sim") or an ASCII curve file;
/// refuses a curve without settings.
void write_curve(const Curve& c, const std::string& path);

}  // namespace zan::python
