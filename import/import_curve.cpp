/*
 * Checks a measured curve, hands it to the inference that suits it and completes the result with
 * area, temperature and report lines. import_curve checks the column lengths and value ranges
 * first, because the later steps index the columns by row and narrow values to 16-bit and 32-bit
 * fields. apply_import then copies a finished result into the settings and the fixed-size curve
 * buffers. The helpers in import_parts use NaN as the mark of a value not stated or not found.
 */
#include "import/import_curve.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "base/limits.h"
#include "import/import_error.h"
#include "import/import_parts.h"

namespace zan {

namespace import_parts {

std::string format(const char* f, ...) {
  char buf[256];
  va_list a;
  va_start(a, f);
  // Text beyond 255 characters is cut off, so long names belong in import_error messages, not
  // here.
  std::vsnprintf(buf, sizeof buf, f, a);
  va_end(a);
  return buf;
}

double median(std::vector<double> v) {
  if (v.empty()) return NAN;
  // An even count gives the upper of the two middle values, not their mean: of 1, 2, 3, 4 index 2
  // is taken, which is 3. The result is thus a value that really occurs in the data.
  const size_t mid = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + static_cast<long>(mid), v.end());
  return v[mid];
}

double median_step(const double* x, size_t n) {
  std::vector<double> d;
  d.reserve(n);
  for (size_t i = 1; i < n; ++i) {
    const double s = std::fabs(x[i] - x[i - 1]);
    // Repeated readings would pull the median towards zero, so steps up to 1e-9 are left out. The
    // absolute value lets both sweep directions count alike.
    if (s > 1e-9) d.push_back(s);
  }
  return median(std::move(d));
}

int16_t to_mv_field(double mv, const char* what, const std::string& name) {
  // Written as a negated range test so that NaN, which fails every comparison, is refused too.
  if (!(mv >= -32000 && mv <= 32000))
    import_error("Potential %s out of range in data file [%s].", what, name.c_str());
  // The cast drops the fraction towards zero, so -100.7 becomes -100; a caller that needs other
  // rounding must do it before the call.
  return static_cast<int16_t>(mv);
}

double sign_factor(const MeasuredCurve& c, const ImportOptions& o) {
  // The program plots reductions positive; an instrument that writes oxidations
  // positive needs the sign changed.
  const bool anodic = c.anodic_positive != o.invert_current;
  return anodic ? -1.0 : 1.0;
}

std::string volts(int mv) { return format("%8.3f V", mv / 1000.0); }

double sample_period(const std::vector<double>& t) { return median_step(t.data(), t.size()); }

size_t gap_in(const std::vector<double>& t, RowRange r, double period) {
  if (t.empty() || !stated(period)) return 0;
  // Starts at the second row of the range because each row is compared with the one before it. A
  // gap found is therefore at least row 1, which leaves 0 free to mean none.
  for (size_t i = r.begin + 1; i < r.end; ++i)
    if (t[i] - t[i - 1] > kGapPeriods * period) return i;
  return 0;
}

std::string number_list(const std::vector<bool>& which) {
  std::string out;
  // Each pass takes one run of set entries, from i to j. Entries 1, 1, 0, 1, 1, 1 give "1, 2, 4 to
  // 6": a run of two is listed, and only three or more are joined with "to".
  for (size_t i = 0; i < which.size();) {
    if (!which[i]) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j + 1 < which.size() && which[j + 1]) ++j;
    if (!out.empty()) out += ", ";
    out += std::to_string(i + 1);
    if (j >= i + 2)
      out += " to " + std::to_string(j + 1);
    else if (j == i + 1)
      out += ", " + std::to_string(j + 1);
    i = j + 1;
  }
  return out;
}

}  // namespace import_parts

using namespace import_parts;

namespace {

// The header with every value no instrument can mean taken as not stated.
HeaderValues sane(const HeaderValues& h) {
  HeaderValues s = h;
  // NaN fails both comparisons in within, so a value that was not stated stays that way.
  for (double* v : {&s.IP, &s.V1, &s.V2, &s.FP, &s.E1, &s.E2}) *v = within(*v, kPotential);
  s.SR = within(h.SR, kScanRate);
  s.step = within(h.step, kStep);
  s.PH = within(h.PH, kPulse);
  s.FR = within(h.FR, kFrequency);
  s.sample = within(h.sample, kSample);
  s.AR = within(h.AR, kArea);
  s.TE = within(h.TE, kTemperature);
  s.T1 = within(h.T1, {0, kLongestTime});
  s.T2 = within(h.T2, {0, kLongestTime});
  return s;
}

// Rows the 16-bit millivolt fields and 32-bit currents can hold.
void check_rows(const MeasuredCurve& c, const std::string& name) {
  auto potential = [&](double e, size_t i) {
    // The negated comparison also refuses NaN, so a row without a potential cannot pass.
    if (!(std::fabs(e) <= kPotential.hi))
      import_error("Potential %g V out of range in data file [%s], row %zu.", e, name.c_str(), i + 1);
  };
  auto current = [&](double v, size_t i) {
    if (!(std::fabs(v) <= kLargestCurrent))
      import_error("Current %g A out of range in data file [%s], row %zu.", v, name.c_str(), i + 1);
  };
  for (size_t i = 0; i < c.rows(); ++i) {
    potential(c.E[i], i);
    current(c.I[i], i);
    if (!c.t.empty() && !(std::fabs(c.t[i]) <= kLongestTime))
      import_error("Time %g s out of range in data file [%s], row %zu.", c.t[i], name.c_str(), i + 1);
    if (c.square_wave()) {
      // Pulse potentials may be missing from a row and are then skipped, while the pulse currents
      // below must be real numbers in every row.
      if (stated(c.Efwd[i])) potential(c.Efwd[i], i);
      if (stated(c.Erev[i])) potential(c.Erev[i], i);
      current(c.Ifwd[i], i);
      current(c.Irev[i], i);
    }
  }
}
// The measurements of a file of several, one line each, and which was taken.
std::vector<std::string> measurement_lines(const MeasuredCurve& c) {
  std::vector<std::string> lines;
  lines.push_back(format("Measurements in the file (--measurement N takes another):"));
  for (size_t m = 0; m < c.measurements.size(); ++m) {
    const MeasurementSummary& s = c.measurements[m];
    // Cut to the width of the %-28s column so that the ranges and row counts stay aligned.
    const std::string title = s.title.empty() ? "(no title)" : s.title.substr(0, 28);
    if (s.rows == 0)
      lines.push_back(format("  %2zu  %-28s  no potential and current", m + 1, title.c_str()));
    else
      lines.push_back(
          format("  %2zu  %-28s  %7.3f to %7.3f V  %6zu rows", m + 1, title.c_str(), s.E_lo, s.E_hi, s.rows));
  }
  lines.push_back(format("Measurement %d taken: %s", c.measurement, c.measurement_why.c_str()));
  return lines;
}

std::string sign_line(const MeasuredCurve& c, const ImportOptions& o) {
  // Report lines stay within the console's 80 columns.
  const bool anodic = c.anodic_positive != o.invert_current;
  std::string s = anodic ? "Current: oxidations positive in the file" : "Current: reductions positive in the file";
  if (o.invert_current) s += " (--invert-current)";
  s += sign_factor(c, o) < 0 ? "; sign changed." : "; sign kept.";
  return s;
}

}  // namespace

ImportedCurve import_curve(const MeasuredCurve& c, const ImportOptions& o, const ExperimentParameters& base,
                           const std::string& name) {
  if (c.rows() == 0) import_error("No data rows in data file [%s].", name.c_str());
  const size_t n = c.rows();
  const bool swv = c.square_wave();
  // Must come before check_rows, which reads every column at each index below the row count of E.
  // Times are the one column that may be absent altogether.
  if (c.I.size() != n || c.cycle.size() != n || (!c.t.empty() && c.t.size() != n) ||
      (swv && (c.Ifwd.size() != n || c.Irev.size() != n || c.Efwd.size() != n || c.Erev.size() != n)))
    import_error("Wrong data file [%s]: its tables do not hold the same columns.", name.c_str());
  check_rows(c, name);
  // From here on the inferences get the filtered header h beside c; c.header still holds the raw
  // values.
  const HeaderValues h = sane(c.header);
  ImportedCurve out;
  if (c.hint == TechniqueHint::Other)
    import_error(
        "Unknown technique in data file [%s]: %s (cyclic and linear sweeps, square-wave voltammetry and "
        "chronoamperometry are imported).",
        name.c_str(), c.technique_text.c_str());
  // Pulse columns decide before the hint does. The potential trace is examined by held_potential
  // only when the file gives no hint, and whatever is left is treated as a sweep.
  if (swv) {
    out = import_sweep(c, h, o, base, name, true);
  } else if (c.hint == TechniqueHint::Step || (c.hint == TechniqueHint::None && held_potential(c))) {
    out = import_steps(c, h, o, base, name);
  } else {
    out = import_sweep(c, h, o, base, name, false);
  }
  // An inference that has more to say about the cycles sets the text itself; this is the plain
  // form, "1 cycle" or "2 cycles".
  if (out.cycles_text.empty()) out.cycles_text = format("%d cycle%s", out.cycles, out.cycles == 1 ? "" : "s");
  if (!c.measurements.empty()) {
    std::vector<std::string> lines = measurement_lines(c);
    // Put in front of the programme lines, so that the report first tells which measurement it
    // describes.
    out.report.insert(out.report.begin(), lines.begin(), lines.end());
  }
  ExperimentParameters& p = out.par;
  // The area and temperature are set after the inference, because the assignment to out above
  // replaces the whole structure including par.
  if (stated(h.AR) && h.AR > 0) {
    p.AR = static_cast<float>(h.AR);
    out.report.push_back(format("AR  %-12.6g cm2  header", p.AR));
  } else {
    out.report.push_back(format("AR  %-12.6g cm2  kept (no area in the file)", p.AR));
  }
  // Without a stated temperature, p.TE keeps what the inference returned and no line is added.
  if (stated(h.TE) && h.TE > 0) {
    p.TE = static_cast<float>(h.TE);
    out.report.push_back(format("TE  %-12.6g K    header", p.TE));
  }
  out.report.push_back(sign_line(c, o));
  return out;
}

void apply_import(const ImportedCurve& im, ExperimentParameters& par, CurveBuffers& curves) {
  par = im.par;
  // Points beyond the buffers' capacity are dropped. The count comes from iexp alone, so epot must
  // hold at least as many entries.
  const size_t n = std::min(im.iexp.size(), static_cast<size_t>(MAX_POINTS));
  for (size_t i = 0; i < n; ++i) {
    curves.iexp[i] = im.iexp[i];
    curves.epot[i] = im.epot[i];
    curves.eexp[i] = im.epot[i];  // the measured potentials a fit checks its points by
  }
  curves.nexp = static_cast<int16_t>(n);
  curves.eexp_known = 1;
}

}  // namespace zan
