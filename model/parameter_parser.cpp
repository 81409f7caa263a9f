// set_parameter: one parameter line applied to the experiment settings. Values are
// typed in screen units (potentials in volts, ST in ms, DL in uF, RU in ohm, TE in
// degrees Celsius) and stored in the model's units. A value beginning with p or P is
// a pass. A refused line changes nothing, so every rule computes its new values
// first and stores them only once all of them are known to fit their fields.
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "base/constants.h"
#include "base/number_scan.h"
#include "model/calc_ni.h"
#include "model/keywords.h"

namespace zan {

namespace {

// A rounded value that a 16-bit field can hold (an infinity cannot).
bool fits_int16(double r) { return r >= INT16_MIN && r <= INT16_MAX; }

// Volts to whole millivolts: floor(v x 1000 + 0.5).
bool to_mv(double volts, int16_t& out) {
  double r = std::floor(volts * 1000.0 + 0.5);
  if (!fits_int16(r)) return false;
  out = static_cast<int16_t>(r);
  return true;
}

bool to_int16(double r, int16_t& out) {
  if (!fits_int16(r)) return false;
  out = static_cast<int16_t>(r);
  return true;
}

bool to_float(double v, float& out) {
  if (!std::isfinite(v) || std::fabs(v) > FLT_MAX) return false;
  out = static_cast<float>(v);
  return true;
}

bool to_double(double v, double& out) {
  if (!std::isfinite(v)) return false;
  out = v;
  return true;
}

ParamResult verdict(bool stored) { return stored ? kAccepted : kRefused; }

// CO and DE1: the text up to the line end, at most 66 characters.
void set_comment(ExperimentParameters& p, const char* text) {
  size_t n = 0;
  while (n < sizeof(p.CO) - 1 && text[n] != '\0' && text[n] != '\r' && text[n] != '\n') {
    p.CO[n] = text[n];
    ++n;
  }
  p.CO[n] = '\0';
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// AM: a letter R (Ramp), A (All) or L (Linear), else the truncated number modulo 5. A negative
// number has no acquisition mode: it is refused in CV, where AM is used; the other
// techniques always store 4.
ParamResult set_acquisition(ExperimentParameters& p, const char* value, bool pass, double v) {
  const char c = upper(value[0]);
  int am;
  if (c == 'R') {
    am = AM_RAMP;
  } else if (c == 'A' || pass) {
    am = AM_ALL;
  } else if (c == 'L') {
    am = AM_LINEAR;
  } else {
    if (!std::isfinite(v)) return kRefused;
    am = static_cast<int>(std::fmod(std::trunc(v), 5.0));
  }
  if (p.technique != Technique::CV) {
    am = 4;
  } else if (am < 0) {
    return kRefused;
  }
  p.AM = static_cast<int16_t>(am);
  return kAccepted;
}

ParamResult set_vertex1(ExperimentParameters& p, bool pass, double v, bool ca) {
  if (pass) {
    if (ca) return kRefused;  // CA always has its first step
    p.segments = 1;
    p.V1 = POTENTIAL_PASS;
    p.V2 = POTENTIAL_PASS;
    p.T2 = TIME_PASS;
    return kAccepted;
  }
  if (!to_mv(v, p.V1)) return kRefused;
  if (p.segments < 2) p.segments = 2;
  return kAccepted;
}

ParamResult set_vertex_delay(ExperimentParameters& p, bool pass, double v, bool ca) {
  if (pass) {
    if (ca) return kRefused;  // CA needs its first acquisition time
    p.VD = TIME_PASS;
    return kAccepted;
  }
  if (!to_float(v, p.VD)) return kRefused;
  // T1 gives CA its first step. A vertex delay of a one-segment scan (V1 passed)
  // waits for a vertex to come: turning it into a second leg would sweep to the pass
  // marker, and a saved file (V1 PASS before VD) would read back as that leg.
  if (p.segments < 2 && (ca || p.V1 != POTENTIAL_PASS)) {
    p.segments = 2;
    p.V2 = POTENTIAL_PASS;
    p.T2 = TIME_PASS;
  }
  return kAccepted;
}

ParamResult set_vertex2(ExperimentParameters& p, bool pass, double v, bool ca) {
  if (pass) {
    if (p.segments == 3) p.segments = 2;
    p.V2 = POTENTIAL_PASS;
    p.T2 = TIME_PASS;
    return kAccepted;
  }
  int16_t v2 = 0;
  if (!to_mv(v, v2)) return kRefused;
  int16_t v1 = p.V1;
  // A second vertex needs a first one: it is placed 1 mV before the second.
  if (p.V1 == POTENTIAL_PASS && !to_int16(v2 - 1.0, v1)) return kRefused;
  p.V1 = v1;
  p.V2 = v2;
  p.segments = 3;
  if (ca) {
    if (p.VD < 0) p.VD = 1;
    if (p.T2 < 0) p.T2 = 1;
  }
  return kAccepted;
}

ParamResult set_second_time(ExperimentParameters& p, bool pass, double v, bool ca) {
  if (pass) {
    p.T2 = TIME_PASS;
    if (ca) {
      p.segments = 2;
      p.V2 = POTENTIAL_PASS;
    }
    return kAccepted;
  }
  float t2 = 0;
  if (!to_float(v, t2)) return kRefused;
  int16_t v2 = p.V2;
  // A second step needs its potential: 1 mV beyond the first step.
  if (ca && p.V2 == POTENTIAL_PASS && !to_int16(p.V1 + 1.0, v2)) return kRefused;
  p.T2 = t2;
  if (ca) {
    p.segments = 3;
    p.V2 = v2;
  }
  return kAccepted;
}

// NC and SC: CA runs one cycle.
ParamResult set_cycles(int16_t& field, bool pass, double v, bool ca) {
  if (ca) {
    field = 1;
    return kAccepted;
  }
  if (pass) {
    field = 0;
    return kAccepted;
  }
  return verdict(to_int16(std::floor(v + 0.5), field));
}

// AC: the accuracy target in % of the peak current; 0 or a pass turns it off (NI by
// its rule). A target below 0.001 % is refused: the estimate compares currents kept
// as 32-bit floats, and below about 1e-6 of the peak it would see their rounding.
constexpr double kFinestAccuracy = 0.001;  // %

ParamResult set_accuracy(ExperimentParameters& p, bool pass, double v) {
  if (pass) {
    p.AC = 0;
    return kAccepted;
  }
  float ac = 0;
  if (!(v == 0 || v >= kFinestAccuracy) || !to_float(v, ac)) return kRefused;
  p.AC = ac;
  return kAccepted;
}

}  // namespace

ParamResult set_parameter(Model& m, const char* value, int16_t keyword) {
  ExperimentParameters& p = m.par;
  const bool pass = value[0] == 'p' || value[0] == 'P';
  const double v = pass ? 0.0 : leading_number(value);
  const bool ca = p.technique == Technique::CA;
  const char letter = upper(value[0]);

  switch (keyword) {
    case KW_CO:
    case KW_DE1: set_comment(p, value); return kAccepted;
    case KW_CP:
      if (pass) {
        p.CP = POTENTIAL_PASS;
        return kAccepted;
      }
      return verdict(to_mv(v, p.CP));
    case KW_CT:
    case KW_ET: {
      float& t = keyword == KW_CT ? p.CT : p.ET;
      if (pass) {
        t = TIME_PASS;
        return kAccepted;
      }
      return verdict(to_float(v, t));
    }
    case KW_SR: {
      if (pass || !(v > 0)) return kRefused;
      // The step time follows the scan rate: SI mV at SR V/s.
      double st = p.SI / (v * 1000.0);
      if (!std::isfinite(v) || !std::isfinite(st)) return kRefused;
      p.SR = v;
      p.ST = st;
      return kAccepted;
    }
    case KW_FR:
      if (pass) {
        p.FR = 0;
        return kAccepted;
      }
      return verdict(to_double(v, p.FR));
    case KW_SI:
      if (pass || v < 0.9) return kRefused;
      return verdict(to_int16(std::floor(v + 0.5), p.SI));
    case KW_ST:
    case KW_TP:
      if (pass) {
        p.ST = 0;
        return kAccepted;
      }
      return verdict(to_double(v / 1000.0, p.ST));  // typed in ms
    case KW_AM: return set_acquisition(p, value, pass, v);
    case KW_PH:
      if (pass) {
        p.PH = 0;
        return kAccepted;
      }
      return verdict(to_int16(std::floor(v + 0.5), p.PH));  // typed in mV
    case KW_NI: {
      int16_t ni = 0;
      if (!pass && !to_int16(std::trunc(v), ni)) return kRefused;
      p.NI = ni;
      // The technique and the fastest reaction set the least NI; a chemistry that
      // needs more than the limit is reported before a run, not here.
      calc_ni(m.mech, m.conc, p);
      return kAccepted;
    }
    case KW_WE:
    case KW_WRK:
      switch (letter) {
        case 'S': p.WE = ElectrodeKind::Solid; return kAccepted;
        case 'H': p.WE = ElectrodeKind::HMDE; return kAccepted;
        case 'D': p.WE = ElectrodeKind::DME; return kAccepted;
        default: return kRefused;
      }
    case KW_AP:
      switch (letter) {
        case 'E': p.AP = ChemApprox::Exact; return kAccepted;
        case 'F': p.AP = ChemApprox::Fast; return kAccepted;
        default: return kRefused;
      }
    case KW_AR:
    case KW_MF:
      if (pass || !(v > 0)) return kRefused;
      return verdict(to_float(v, p.AR));
    case KW_IP: {
      int16_t ip = 0;
      if (pass || !to_mv(v, ip)) return kRefused;
      // A scan that starts and ends at the same potential stays so.
      if (p.IP == p.FP) p.FP = ip;
      p.IP = ip;
      return kAccepted;
    }
    case KW_V1:
    case KW_E1: return set_vertex1(p, pass, v, ca);
    case KW_VD:
    case KW_T1: return set_vertex_delay(p, pass, v, ca);
    case KW_V2:
    case KW_E2: return set_vertex2(p, pass, v, ca);
    case KW_FP:
      if (pass) {
        p.FP = 0;
        return kAccepted;
      }
      return verdict(to_mv(v, p.FP));
    case KW_T2: return set_second_time(p, pass, v, ca);
    case KW_NC: return set_cycles(p.NC, pass, v, ca);
    case KW_SC: return set_cycles(p.SC, pass, v, ca);
    case KW_IR:
      switch (letter) {
        case 'N': p.IR = IrMode::None; return kAccepted;
        case 'R': p.IR = IrMode::ResistanceEntered; return kAccepted;
        case 'D': p.IR = IrMode::DoubleLayer; return kAccepted;
        default: return kRefused;
      }
    case KW_RU:
      if (pass) {
        p.RU = 0;
        return kAccepted;
      }
      return verdict(to_float(v * 1000.0, p.RU));  // ohm x 1000: RU x A gives mV
    case KW_DL:
      if (pass) {
        p.DL = 0;
        return kAccepted;
      }
      return verdict(to_float(v / 1000000.0, p.DL));  // typed in uF
    case KW_TE:
      if (pass) {
        p.TE = static_cast<float>(CELSIUS_ZERO_K);
        return kAccepted;
      }
      return verdict(to_float(v + CELSIUS_ZERO_K, p.TE));  // typed in degrees Celsius
    case KW_AC: return set_accuracy(p, pass, v);
    default:
      // NP is derived; CV..RUN belong to the parameter screen; CLL, DAT, EXT, DR,
      // TR and END to the header reader; -1 is no keyword at all.
      return kRefused;
  }
}

}  // namespace zan
