// Experiment settings: one field per parameter keyword. Internal units are given per
// field; the parameter screen and the files use other units per keyword.
#pragma once

#include <cstdint>

namespace zan {

/// A potential that is not set.
constexpr int16_t POTENTIAL_PASS = -32760;  // mV
/// A time that is not set; any negative time counts as not set.
constexpr float TIME_PASS = -99999.0f;  // s

enum class Technique : int16_t { CV = 0, SWV = 1, CA = 2, SDC = 3 };
enum class ElectrodeKind : int16_t { Solid = 0, HMDE = 1, DME = 2 };
enum class IrMode : int16_t { None = 0, ResistanceEntered = 1, DoubleLayer = 2 };
enum class ChemApprox : int16_t { Exact = 0, Fast = 1 };

/// Acquisition mode AM: 0 All (four points per step), 1..4 one point at the end of
/// that quarter, 5 Ramp (mean of the four quarter samples), 6 Linear (the potential
/// moves at every time step, a linear sweep sampled at the instant it reaches each
/// point's potential).
constexpr int16_t AM_ALL = 0;
constexpr int16_t AM_RAMP = 5;
constexpr int16_t AM_LINEAR = 6;

struct ExperimentParameters {
  char CO[67] = "";                         // comment, up to 66 characters (files: DE1)
  char date[9] = "";                        // "%02d-%02d-%02d" month-day-year (files: DR)
  char time[9] = "";                        // "%02d:%02d:%02d" (files: TR)
  int16_t CP = POTENTIAL_PASS;              // condition potential, mV
  float CT = TIME_PASS;                     // condition time, s; > 0 requests a hold at CP
  float ET = TIME_PASS;                     // equilibration time, s; > 0 requests a hold at IP
  int16_t SI = 2;                           // scan increment, mV
  double SR = 0.2;                          // scan rate, V/s
  double ST = 0.01;                         // step time, s (alias TP; CA: time per point)
  double FR = 60;                           // square-wave frequency, Hz
  int16_t PH = 30;                          // pulse height, mV
  int16_t AM = 4;                           // acquisition mode, see AM_ALL / AM_RAMP / AM_LINEAR
  int16_t NP = 1001;                        // number of simulated points (derived)
  int16_t NI = 1;                           // time steps per potential step
  ElectrodeKind WE = ElectrodeKind::Solid;  // alias WRK
  ChemApprox AP = ChemApprox::Fast;
  float AR = 0.01f;                     // electrode area, cm^2; DME: mercury flow, mg/s (alias MF)
  int16_t IP = 0;                       // initial potential, mV
  int16_t V1 = -1000;                   // vertex 1, mV (CA: E1, first step potential)
  float VD = TIME_PASS;                 // vertex delay, s (CA: T1, first acquisition time)
  int16_t V2 = POTENTIAL_PASS;          // vertex 2, mV (CA: E2)
  int16_t FP = 0;                       // final potential, mV
  float T2 = TIME_PASS;                 // CA: second acquisition time, s
  int16_t NC = 1;                       // number of cycles
  int16_t SC = 1;                       // cycle to store
  Technique technique = Technique::CV;  // files: EXT
  IrMode IR = IrMode::None;
  float DL = 0;          // double-layer capacitance, F
  float RU = 0;          // uncompensated resistance, ohm x 1000 (RU x amperes = mV)
  int16_t segments = 2;  // CV/SWV/SDC: 1..3 legs; CA: 2 one step, 3 two steps
  float TE = 298.15f;    // temperature, K
  // Accuracy target, % of the peak current (CA: of the first sample): NI is chosen
  // so that the estimated discretisation error stays below it. 0: off, NI by its rule.
  float AC = 0;

  friend bool operator==(const ExperimentParameters&, const ExperimentParameters&) = default;
};

/// Time of chronoamperometry point i, s after the potential step: points 0 .. 9 rest
/// at IP before the step (point 9 is its instant, t = 0), and every later point is
/// the current at the end of its ST, so point 10 lies one ST after the step. The
/// plot and the curve files both use this time.
inline double ca_time(int i, double ST) { return (i - 9) * ST; }

}  // namespace zan
