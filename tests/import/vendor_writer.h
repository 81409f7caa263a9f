// Writes a curve in the layout of each instrument export, as the vendors' software
// lays it out (column names, units, separators, decimal commas, line ends, header
// keys): the round-trip tests export simulations with it and import them again.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "import/measured_curve.h"

namespace zan::import_fixtures {

/// One measured row: potential (V), current (A, oxidations positive), time (s), and
/// the cycle the instrument counts it in (the layouts that mark cycles write it: a
/// Gamry table per cycle, EC-Lab's "cycle number", NOVA's "Scan").
struct Row {
  double E, I, t;
  int cycle = 1;
};

/// What a header may state about the programme.
struct Programme {
  double IP, V1, FP;  // V
  double SR;          // V/s
  double step;        // V
};

// The format must hold exactly one conversion, for a double; a result longer than 63 characters is
// cut off.
inline std::string fmt(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

// Replaces every dot, so it is applied to single formatted numbers and not to whole lines, whose
// column names may hold dots of their own.
inline std::string with_comma(std::string s) {
  for (char& c : s)
    if (c == '.') c = ',';
  return s;
}

inline std::string write_gamry(const std::vector<Row>& rows, const Programme& p) {
  std::string s = "EXPLAIN\nTAG\tCV\nTITLE\tLABEL\tCyclic Voltammetry\tTest Identifier\n";
  s += "VINIT\tPOTEN\t" + fmt("%.5E", p.IP) + "\tF\tInitial E (V)\n";
  s += "VLIMIT1\tPOTEN\t" + fmt("%.5E", p.V1) + "\tF\tScan Limit 1 (V)\n";
  s += "VLIMIT2\tPOTEN\t" + fmt("%.5E", p.FP) + "\tF\tScan Limit 2 (V)\n";
  s += "VFINAL\tPOTEN\t" + fmt("%.5E", p.FP) + "\tF\tFinal E (V)\n";
  s += "SCANRATE\tQUANT\t" + fmt("%.5E", p.SR * 1000) + "\tScan Rate (mV/s)\n";
  s += "STEPSIZE\tQUANT\t" + fmt("%.5E", p.step * 1000) + "\tStep Size (mV)\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i == 0 || rows[i].cycle != rows[i - 1].cycle)
      s += "CURVE" + std::to_string(rows[i].cycle) +
           "\tTABLE\n\tPt\tT\tVf\tIm\tOver\n\t#\ts\tV vs. Ref.\tA\tbits\n";
    s += '\t';
    s += std::to_string(i);
    s += '\t';
    s += fmt("%g", rows[i].t);
    s += '\t';
    s += fmt("%.6E", rows[i].E);
    s += '\t';
    s += fmt("%.7E", rows[i].I);
    s += "\t...........\n";
  }
  return s;
}

inline std::string write_eclab(const std::vector<Row>& rows, const Programme& p) {
  std::string head = "Cyclic Voltammetry\r\n\r\nElectrode surface area : 0,010 cm\xB2\r\n";
  head += "dE/dt               " + with_comma(fmt("%.3f", p.SR * 1000)) + "\r\ndE/dt unit          mV/s\r\n\r\n";
  std::string s = "time/s\tEwe/V\t<I>/mA\tcycle number\t\r\n";
  for (const Row& r : rows)
    s += with_comma(fmt("%.15E", r.t)) + "\t" + with_comma(fmt("%.7E", r.E)) + "\t" +
         with_comma(fmt("%.15E", r.I * 1000)) + "\t" + with_comma(fmt("%.15E", r.cycle)) + "\t\r\n";
  int lines = 2;
  for (char c : head) lines += c == '\n';
  return "EC-Lab ASCII FILE\r\nNb header lines : " + std::to_string(lines + 1) + "\r\n" + head + s;
}

inline std::string write_nova(const std::vector<Row>& rows, const Programme&) {
  std::string s = "Potential applied (V);Time (s);WE(1).Current (A);WE(1).Potential (V);Scan;Index\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    for (const std::string& f :
         {fmt("%.9f", rows[i].E), fmt("%.6f", rows[i].t), fmt("%.9E", rows[i].I), fmt("%.9f", rows[i].E)}) {
      s += with_comma(f);
      s += ';';
    }
    s += std::to_string(rows[i].cycle) + ";";
    s += std::to_string(i + 1);
    s += '\n';
  }
  return s;
}

inline std::string write_chi(const std::vector<Row>& rows, const Programme& p) {
  std::string s = "Dec. 1, 2026   10:00:00\r\nCyclic Voltammetry\r\nInstrument Model:  CHI660E\r\n\r\n";
  s += "Init E (V) = " + fmt("%g", p.IP) + "\r\nHigh E (V) = " + fmt("%g", p.IP) +
       "\r\nLow E (V) = " + fmt("%g", p.V1) + "\r\nInit P/N = N\r\nScan Rate (V/s) = " + fmt("%g", p.SR) +
       "\r\nSegment = 2\r\nSample Interval (V) = " + fmt("%g", p.step) + "\r\n\r\nPotential/V, Current/A\r\n\r\n";
  for (const Row& r : rows) s += fmt("%.6f", r.E) + ", " + fmt("%.6e", r.I) + "\r\n";
  return s;
}

// One entry of a session's "measurements" array.
inline std::string palmsens_measurement(const std::vector<Row>& rows, const Programme& p,
                                        const std::string& title) {
  std::string method = "METHOD_ID=cv\\r\\nE_BEGIN=" + fmt("%.3E", p.IP) + "\\r\\nE_VTX1=" + fmt("%.3E", p.V1) +
                       "\\r\\nE_VTX2=" + fmt("%.3E", p.FP) + "\\r\\nE_STEP=" + fmt("%.3E", p.step) +
                       "\\r\\nSCAN_RATE=" + fmt("%.3E", p.SR) + "\\r\\n";
  auto array = [&](const char* desc, const char* unit, int which) {
    std::string a = "{\"description\":\"" + std::string(desc) + "\",\"unit\":{\"type\":\"PalmSens.Units." + unit +
                    "\"},\"datavalues\":[";
    for (size_t i = 0; i < rows.size(); ++i) {
      const double v = which == 0 ? rows[i].t : which == 1 ? rows[i].E : rows[i].I * 1e6;
      if (i) a += ',';
      a += "{\"v\":";
      a += fmt("%.9g", v);
      a += '}';
    }
    return a + "]}";
  };
  return "{\"title\":\"" + title + "\",\"method\":\"" + method + "\",\"dataset\":{\"values\":[" +
         array("time", "Time", 0) + "," + array("potential", "Volt", 1) + "," +
         array("current", "MicroAmpere", 2) + "]}}";
}

// A session file of the measurements given (each an entry as palmsens_measurement
// writes it): one JSON object in UTF-16 little-endian with its byte-order mark, as
// PSTrace writes it; `after` follows the JSON (some PSTrace versions end the file with
// another U+FEFF, or with NUL bytes or blanks).
inline std::string palmsens_session(const std::vector<std::string>& measurements, const std::string& after = "") {
  std::string json = "{\"type\":\"PalmSens.DataFiles.SessionFile\",\"measurements\":[";
  for (size_t k = 0; k < measurements.size(); ++k) json += (k ? "," : "") + measurements[k];
  json += "]}";
  std::string utf16 = "\xFF\xFE";
  for (char c : json) {
    utf16.push_back(c);
    utf16.push_back('\0');
  }
  return utf16 + after;
}

inline std::string write_palmsens(const std::vector<Row>& rows, const Programme& p) {
  return palmsens_session({palmsens_measurement(rows, p, "CV")});
}

inline std::string write_csv(const std::vector<Row>& rows, const Programme&) {
  std::string s = "\xEF\xBB\xBFt (s),E (mV),I (uA)\r\n";
  for (const Row& r : rows)
    s += fmt("%.6f", r.t) + "," + fmt("%.4f", r.E * 1000) + "," + fmt("%.9f", r.I * 1e6) + "\r\n";
  return s;
}

struct Layout {
  const char* name;  // the file name the export would have
  DataFormat format;
  std::string (*write)(const std::vector<Row>&, const Programme&);
};

inline const Layout kLayouts[] = {
    {"cv.DTA", DataFormat::Gamry, write_gamry},
    {"cv.mpt", DataFormat::ECLab, write_eclab},
    {"cv.txt", DataFormat::Nova, write_nova},
    {"cv_chi.txt", DataFormat::CHI, write_chi},
    {"cv.pssession", DataFormat::PalmSens, write_palmsens},
    {"cv.csv", DataFormat::CSV, write_csv},
};

}  // namespace zan::import_fixtures
