// A measured curve as an instrument export holds it, before any inference: one row per
// sample, potentials in volts, currents in amperes with the instrument's own sign,
// times in seconds. The values a header states about the programme travel beside the
// rows; each is NaN when the file does not state it.
#pragma once

#include <cmath>
#include <string>
#include <vector>

namespace zan {

/// The export formats told apart by content.
enum class DataFormat { Unknown, M270, Gamry, ECLab, Nova, CHI, PalmSens, CSV };

/// The format's name as messages and the programme report print it.
const char* format_name(DataFormat f);

/// What the file says (or its layout shows) about the technique.
enum class TechniqueHint { None, Sweep, Step, SquareWave, Other };

/// Programme values a header states; NaN: not stated.
struct HeaderValues {
  double IP = NAN;      // initial potential, V
  double V1 = NAN;      // first vertex, V
  double V2 = NAN;      // second vertex, V
  double FP = NAN;      // final potential, V
  double SR = NAN;      // scan rate, V/s
  double step = NAN;    // staircase step of the instrument, V
  double AR = NAN;      // electrode area, cm^2
  double TE = NAN;      // temperature, K
  double FR = NAN;      // square-wave frequency, Hz
  double PH = NAN;      // square-wave pulse height, V
  double sample = NAN;  // sample period, s (chronoamperometry)
  double E1 = NAN;      // chronoamperometry: first step potential, V
  double T1 = NAN;      // chronoamperometry: first step duration, s
  double E2 = NAN;      // chronoamperometry: second step potential, V
  double T2 = NAN;      // chronoamperometry: second step duration, s
};

/// Consecutive rows further apart in time than this many sample periods leave a gap:
/// nothing was measured there, and no interpolation bridges it. Tables of one file that
/// follow each other after such a gap are measurements of their own, not cycles.
constexpr double kGapPeriods = 20;

/// One measurement of a file that holds several (the measurements of a PalmSens
/// session, the tables of a Gamry file that follow each other after pauses).
struct MeasurementSummary {
  std::string title;              // its title or method as the file names it ("" when none)
  double E_lo = NAN, E_hi = NAN;  // V, the range of its potentials (NaN: it holds none)
  size_t rows = 0;
};

/// Rows of one export. E, I and cycle always have one entry per row; t has one entry
/// per row or none. Square-wave exports fill Efwd/Erev/Ifwd/Irev (one per row, E then
/// the step potential) instead of I.
struct MeasuredCurve {
  DataFormat format = DataFormat::Unknown;
  TechniqueHint hint = TechniqueHint::None;
  std::string technique_text;   // the technique as the file names it ("" when it does not)
  bool anodic_positive = true;  // the instrument writes oxidation currents positive
  HeaderValues header;

  std::vector<double> E;                       // V
  std::vector<double> I;                       // A, instrument sign
  std::vector<double> t;                       // s; empty: the file has no time column
  std::vector<int> cycle;                      // cycle of each row, 1-based, non-decreasing
  bool cycle_marked = false;                   // the file tells its cycles apart (else all rows are cycle 1)
  std::vector<double> Efwd, Erev, Ifwd, Irev;  // square wave: pulse potentials (V), currents (A)

  // A file of several measurements: each of them, the one these rows are (1-based) and
  // why it was taken. Empty for a file of one measurement.
  std::vector<MeasurementSummary> measurements;
  int measurement = 1;
  std::string measurement_why;  // "the last in the file", "as asked"

  size_t rows() const { return E.size(); }
  bool square_wave() const { return !Ifwd.empty(); }
  int cycles() const { return cycle.empty() ? 0 : cycle.back(); }
};

}  // namespace zan
