// The pieces the importer's own files share: small numeric helpers, the values an
// instrument can mean, the cycles of a measured curve, and the two inferences (a
// sweep: CV or SWV; held steps: CA). Not part of the import interface.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "import/import_curve.h"
#include "import/measured_curve.h"

namespace zan::import_parts {

/// The coarsest scan increment a CV is resampled at when the instrument's own step gives
// more than MAX_POINTS points: coarser staircases no longer resolve a voltammetric
// wave (about 100 mV wide).
constexpr int kCoarsestSI = 10;  // mV
/// Rows [begin, end) of one cycle in the measured curve.
struct RowRange {
  size_t begin = 0, end = 0;
  size_t size() const { return end - begin; }
  /// The rows' entries of a column.
  std::vector<double> of(const std::vector<double>& column) const {
    return std::vector<double>(column.begin() + static_cast<long>(begin), column.begin() + static_cast<long>(end));
  }
};
/// A value a file states (NaN: it does not).
inline bool stated(double v) { return std::isfinite(v); }

// What an instrument can mean. A header value outside its range is taken as not
// stated, a value found in the data outside it as not found: neither may reach the
// 16-bit fields or a division.
struct Range {
  double lo, hi;
};
constexpr Range kPotential{-16, 16};      // V: the legs' differences fit 16-bit mV
constexpr Range kScanRate{1e-6, 1e6};     // V/s
constexpr Range kStep{1e-6, 1};           // V
constexpr Range kPulse{1e-6, 1};          // V
constexpr Range kFrequency{1e-3, 1e6};    // Hz
constexpr Range kSample{1e-7, 1e6};       // s
constexpr Range kArea{1e-9, 1e6};         // cm^2
constexpr Range kTemperature{1, 1000};    // K
constexpr double kLongestTime = 1e7;      // s
constexpr double kLargestCurrent = 1e30;  // A: beyond it a 32-bit real overflows

/// v when it lies in r, else NaN.
inline double within(double v, Range r) { return v >= r.lo && v <= r.hi ? v : NAN; }

/// printf into a string (report lines and messages are short).
std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)));

/// Median of the values; NaN for none.
double median(std::vector<double> v);

/// Median of the non-zero steps between consecutive values: the instrument's increment.
double median_step(const double* x, size_t n);

/// A potential in whole mV that fits the 16-bit field, or a refusal naming it.
int16_t to_mv_field(double mv, const char* what, const std::string& name);

/// -1 when the file's currents need their sign turned to the program's (reductions
/// positive), else 1.
double sign_factor(const MeasuredCurve& c, const ImportOptions& o);

/// "   -0.100 V": a potential in mV as the report prints it.
std::string volts(int mv);

/// Cycles of a sweep that the file does not mark (see cycles.cpp), hysteresis in V.
std::vector<RowRange> split_sweep_cycles(const std::vector<double>& E, double h);

/// Cycles as the file marks them (the cycle of each row).
std::vector<RowRange> marked_cycles(const MeasuredCurve& c);

/// Which cycles are complete: as many legs as most cycles, a last leg at least 90 %
/// as long as theirs.
std::vector<bool> complete_cycles(const std::vector<double>& E, const std::vector<RowRange>& cycles, double h);

/// Rows further apart in time than this many sample periods leave a gap: nothing was
/// measured there, and no interpolation bridges it.
constexpr double kGapPeriods = 20;

/// The sample period of a time column: the median step between rows; NaN without.
double sample_period(const std::vector<double>& t);

/// The first row i in (r.begin, r.end) that follows row i - 1 after a gap in time, or
/// 0 when the rows hold none (or the file has no times).
size_t gap_in(const std::vector<double>& t, RowRange r, double period);

/// "1 to 10", "2, 4, 5": the 1-based numbers of the entries that are set.
std::string number_list(const std::vector<bool>& which);

/// A potential held at one to three levels over time: a chronoamperogram.
bool held_potential(const MeasuredCurve& c);

/// The experiment of a CV (square_wave false) or SWV and its resampled curve.
ImportedCurve import_sweep(const MeasuredCurve& c, const HeaderValues& h, const ImportOptions& o,
                           const ExperimentParameters& base, const std::string& name, bool square_wave);

/// The experiment of a CA and its resampled curve.
ImportedCurve import_steps(const MeasuredCurve& c, const HeaderValues& h, const ImportOptions& o,
                           const ExperimentParameters& base, const std::string& name);

}  // namespace zan::import_parts
