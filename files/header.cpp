// The parameter header shared by mechanism, simulation and M270 files: one key line
// after another, CR LF line ends, closed by "END". Potentials are written in volts,
// SI and PH in volts, ST/TP in seconds, RU in ohm, DL in uF and TE in degrees
// Celsius; a potential or time that is not set is the word "PASS". The reader sends
// every line through the parameter parser, so a header written in the keywords of the
// parameter screen reads back into the same settings; EXT comes first because the CA
// keys (E1, T1, E2, T2) and NC, SC, AM are judged by the technique already set.
#include <cctype>
#include <cmath>
#include <cstdint>

#include "base/constants.h"
#include "base/fatal_error.h"
#include "base/number_scan.h"
#include "files/mechanism_file.h"
#include "files/text_lines.h"
#include "model/keywords.h"

namespace zan {

namespace {

const char* technique_name(Technique t) {
  int i = static_cast<int>(t);
  return (i >= 0 && i <= KW_SDC - KW_CV) ? ParameterKeywords[KW_CV + i] : "CV";
}

const char* electrode_name(ElectrodeKind k) {
  int i = static_cast<int>(k);
  return (i >= 0 && i < 3) ? ElectrodeNames[i] : ElectrodeNames[0];
}

bool is_potential_pass(int16_t mv) { return mv == POTENTIAL_PASS; }
bool is_time_pass(float t) { return t < 0; }

// "KEY PASS" or the key with its value in the given format.
void put_potential(std::FILE* f, const char* key, const char* format, int16_t mv) {
  if (is_potential_pass(mv)) {
    std::fprintf(f, "%s  PASS\r\n", key);
  } else {
    std::fprintf(f, format, mv / 1000.0);
  }
}

void put_time(std::FILE* f, const char* key, float t) {
  if (is_time_pass(t)) {
    std::fprintf(f, "%s  PASS\r\n", key);
  } else {
    std::fprintf(f, "%s  %G\r\n", key, t);
  }
}

}  // namespace

void put_header(std::FILE* f, const ExperimentParameters& p) {
  std::fprintf(f, "EXT %s\r\n", technique_name(p.technique));
  std::fputs("DAT BINARY\r\n", f);
  std::fputs("FLS NORMAL\r\n", f);
  std::fprintf(f, "DR  %s\r\n", p.date);
  std::fprintf(f, "TR  %s\r\n", p.time);
  std::fputs("PC  I E T\r\n", f);
  std::fprintf(f, "DE1 %s\r\n", p.CO);
  put_potential(f, "CP", "CP  %G\r\n", p.CP);
  put_time(f, "CT", p.CT);
  put_time(f, "ET", p.ET);
  std::fprintf(f, "SI  %.3f\r\n", p.SI / 1000.0);
  std::fprintf(f, "SR  %G\r\n", p.SR);
  std::fprintf(f, "IP  %.3f\r\n", p.IP / 1000.0);
  if (p.technique == Technique::CA) {
    // The CA steps live in the vertex fields: E1 = V1, T1 = VD, E2 = V2.
    std::fprintf(f, "TP  %G\r\n", p.ST);
    std::fprintf(f, "E1  %.3f\r\n", p.V1 / 1000.0);
    std::fprintf(f, "T1  %G\r\n", p.VD);
    if (is_time_pass(p.T2)) {
      std::fputs("E2  PASS\r\nT2  PASS\r\n", f);
    } else {
      std::fprintf(f, "E2  %.3f\r\n", p.V2 / 1000.0);
      std::fprintf(f, "T2  %G\r\n", p.T2);
    }
  } else {
    std::fprintf(f, "ST  %G\r\n", p.ST);
    put_potential(f, "V1", "V1  %.3f\r\n", p.V1);
    put_potential(f, "V2", "V2  %.3f\r\n", p.V2);
    put_time(f, "VD", p.VD);
  }
  std::fprintf(f, "FP  %.3f\r\n", p.FP / 1000.0);
  std::fprintf(f, "NC  %d\r\n", p.NC);
  std::fprintf(f, "SC  %d\r\n", p.SC);
  if (p.AM == AM_ALL) {
    std::fputs("AM  All\r\n", f);
  } else if (p.AM == AM_RAMP) {
    std::fputs("AM  Ramp\r\n", f);
  } else if (p.AM == AM_LINEAR) {
    std::fputs("AM  Linear\r\n", f);
  } else {
    std::fprintf(f, "AM  %d\r\n", p.AM);
  }
  // Written only when set, so that a file without a target reads as before, and
  // older readers skip the line.
  if (p.AC > 0) std::fprintf(f, "AC  %G\r\n", p.AC);
  std::fprintf(f, "NP  %d\r\n", p.NP);
  std::fprintf(f, "FR  %.2f\r\n", p.FR);
  std::fprintf(f, "PH  %.3f\r\n", p.PH / 1000.0);
  std::fprintf(f, "WRK  %s\r\n", electrode_name(p.WE));
  std::fprintf(f, "AR  %G", p.AR);
  if (p.WE == ElectrodeKind::DME) std::fputs("   /* AR=MF, Mercury Flow (mg/s) */", f);
  std::fputs("\r\n", f);
  switch (p.IR) {
    case IrMode::ResistanceEntered: std::fputs("CLL IR  R    /* Resistance Entered */\r\n", f); break;
    case IrMode::DoubleLayer: std::fputs("CLL IR  D    /* Double Layer */\r\n", f); break;
    default: std::fputs("CLL IR  N    /* None */\r\n", f); break;
  }
  std::fprintf(f, "RU  %G\r\n", p.RU / 1000.0);
  std::fprintf(f, "CLL DL %G\r\n", p.DL * 1000000.0);
  std::fprintf(f, "CLL TE  %G\r\n", p.TE - CELSIUS_ZERO_K);
  if (p.AP == ChemApprox::Exact) {
    std::fputs("CLL AP E    /* Exact Chem. (Approx. in Boxes) */\r\n", f);
  } else {
    std::fputs("CLL AP F   /* Fast Chem (Approx. in Boxes) */\r\n", f);
  }
  std::fputs("REF 0.0000 Pass\r\n", f);
  std::fputs("END\r\n", f);
}

namespace {

struct HeaderReader {
  Model& m;
  const std::string& path;
  const char* wrong_format;
  LineCount lines;

  // The reader's message, then the line and what was expected on it.
  [[noreturn]] void wrong(const std::string& expected) const {
    refuse_at_line(wrong_format, path, lines.current(), expected);
  }

  // SI in volts to whole millivolts. Every later step divides by it, so a header
  // whose SI rounds below 1 mV is refused like any other broken file.
  void scan_increment(const char* value) {
    double r = std::floor(leading_number(value) * 1000.0 + 0.5);
    if (!(r >= 1 && r <= INT16_MAX)) wrong("SI, the scan increment in volts, from 0.001 to 32.767, was expected");
    m.par.SI = static_cast<int16_t>(r);
  }

  void pulse_height(const char* value) {
    double r = std::floor(leading_number(value) * 1000.0 + 0.5);
    if (!(r >= INT16_MIN && r <= INT16_MAX))
      wrong("PH, the pulse height in volts, from -32.768 to 32.767, was expected");
    m.par.PH = static_cast<int16_t>(r);
  }

  void step_time(const char* value) {
    double v = leading_number(value);
    if (!std::isfinite(v)) wrong("a step time in seconds (ST or TP) was expected");
    m.par.ST = v;  // seconds, as written
  }

  void point_count(const char* value, int16_t& target) {
    double r = std::trunc(leading_number(value));
    if (!(r >= INT16_MIN && r <= INT16_MAX)) wrong("NP, a point count from 1 to 4000, was expected");
    target = static_cast<int16_t>(r);
  }

  // WRK takes the upper-case initial of the electrode name only.
  void electrode(const char* value) {
    switch (value[0]) {
      case 'S': m.par.WE = ElectrodeKind::Solid; break;
      case 'H': m.par.WE = ElectrodeKind::HMDE; break;
      case 'D': m.par.WE = ElectrodeKind::DME; break;
      default: break;
    }
  }

  void technique(const char* value) {
    const char* word = value;
    int16_t t = match_keyword(word, ParameterKeywords);
    if (t < KW_CV || t > KW_SDC) {
      // The message shows the text after EXT without the line end.
      std::string text(value);
      while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
      // The specified text, then where and what was expected there.
      const std::string message = "Technique unknown:\n\r" + text + "\r\n[" + path + "] line " +
                                  std::to_string(lines.current()) + ": EXT CV, SWV, CA or SDC was expected.\r\n";
      fatal_error("%s", message.c_str());
    }
    m.par.technique = static_cast<Technique>(t - KW_CV);
  }

  // DR and TR: at most 8 characters, ending at the line end.
  static void stamp(char (&field)[9], const char* value) {
    size_t n = 0;
    while (n < 8 && value[n] != '\0' && value[n] != '\r' && value[n] != '\n') {
      field[n] = value[n];
      ++n;
    }
    field[n] = '\0';
  }
};

}  // namespace

char get_header(std::FILE* f, Model& m, int16_t& np_target, const std::string& path, const char* wrong_format,
                long lines_before) {
  HeaderReader r{m, path, wrong_format, LineCount(lines_before)};
  // A header without an AC line is one of a run without a target, as every file
  // written before the target existed.
  m.par.AC = 0;
  char dat = 0;
  std::string line;
  for (;;) {
    if (!read_file_line(f, line)) {
      refuse_at_line(wrong_format, path, r.lines.next(),
                     "the header's END line was expected; the file ends before it");
    }
    r.lines.take(line);
    const char* value = line.c_str();
    const int16_t key = match_keyword(value, ParameterKeywords);
    switch (key) {
      case KW_SI: r.scan_increment(value); break;
      case KW_ST:
      case KW_TP: r.step_time(value); break;
      case KW_PH: r.pulse_height(value); break;
      case KW_NP: r.point_count(value, np_target); break;
      case KW_WRK: r.electrode(value); break;
      case KW_DAT: dat = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0]))); break;
      case KW_EXT: r.technique(value); break;
      case KW_DR: HeaderReader::stamp(m.par.date, value); break;
      case KW_TR: HeaderReader::stamp(m.par.time, value); break;
      case KW_CLL: {
        // The word after CLL is the keyword of the line, in screen units.
        const int16_t sub = match_keyword(value, ParameterKeywords);
        set_parameter(m, value, sub);
        break;
      }
      default:
        // Refused values and unknown keys (PN, FV, FLS, PC, REF, ...) are skipped.
        set_parameter(m, value, key);
        if (key == KW_END) return dat;
        break;
    }
  }
}

}  // namespace zan
