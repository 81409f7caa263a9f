#include "analysis/peak_analysis.h"

#include <cmath>
#include <cstdio>

#include "model/measured_points.h"

namespace zan {

namespace {

const float kUndefined = std::nanf("");

std::string format(const char* f, double a, double b, double c, double d, double e = 0, double g = 0) {
  char buf[160];
  std::snprintf(buf, sizeof buf, f, a, b, c, d, e, g);
  return buf;
}

// The group of a couple whose peak (or, in SDC, wave) the window does not hold: the
// text in place of its numbers, padded to the group's width so that the columns of
// the couples after it stay under their headers.
std::string no_peak(Technique t) {
  std::string s = kNoPeak;
  s.resize(couple_rule(t).size(), ' ');
  return s;
}

bool defined(PeakPoint p) { return std::isfinite(p.E) && std::isfinite(p.i); }

// A value that is undefined while its peak is not (the width of a peak whose flank
// never falls to half height): a dash at the right of its column.
std::string value_or_dash(const char* f, int width, double v) {
  if (std::isfinite(v)) return format(f, v, 0, 0, 0);
  return std::string(static_cast<size_t>(width) - 1, ' ') + "-";
}

// Window l of parts equal windows of n points: [first, end).
void window(int n, int l, int parts, int& first, int& end) {
  // The end of window l is the start of window l + 1, so no point is lost or counted twice: 10
  // points in 4 parts are split at 2, 5 and 7.
  first = static_cast<int>(static_cast<long>(n) * l / parts);
  end = static_cast<int>(static_cast<long>(n) * (l + 1) / parts);
}

// Net current of the SWV pair starting at point j.
double net(const CurveBuffers& c, int j) { return static_cast<double>(c.isim[j]) - c.isim[j + 1]; }
double pair_potential(const CurveBuffers& c, int j) { return (c.epot[j] + c.epot[j + 1]) * 0.5; }

PeakPoint vertex_of(double x0, double y0, double x1, double y1, double x2, double y2, PeakPoint fallback) {
  const double A = x0 * x2 * (x0 - x2), B = x1 * x2 * (x2 - x1), C = x0 * x1 * (x1 - x0);
  const double den = A + B + C;
  if (den == 0) return fallback;
  const double c0 = (B * y0 + A * y1 + C * y2) / den;
  const double c1 = ((x1 * x1 - x2 * x2) * y0 + (x2 * x2 - x0 * x0) * y1 + (x0 * x0 - x1 * x1) * y2) / den;
  const double c2 = ((x2 - x1) * y0 + (x0 - x2) * y1 + (x1 - x0) * y2) / den;
  if (c2 == 0) return fallback;
  return {static_cast<float>(-c1 / (2.0 * c2)), static_cast<float>(c0 - c1 * c1 / (4.0 * c2))};
}

// The peak at point k, from the parabola through its neighbours when both are
// measurements; a peak at the first measurement is that point itself.
PeakPoint peak_at(const CurveBuffers& c, int n, int first, int k) {
  if (k - 1 < first) return {static_cast<float>(c.epot[k]), c.isim[k]};
  return parabola_peak(c, n, Technique::CV, k);
}

std::string cv_values(const CurveBuffers& c, int n, int first, int nredox, int l) {
  int s, e;
  window(n, l, 2 * nredox, s, e);
  if (s < first) s = first;
  PeakPoint pc{kUndefined, kUndefined}, pa{kUndefined, kUndefined};
  if (s < e) {
    int k = s;
    for (int j = s; j < e; ++j) {
      if (c.isim[j] > c.isim[k]) k = j;
    }
    pc = peak_at(c, n, first, k);
  }
  s = static_cast<int>(static_cast<long>(n) * (2 * nredox - l - 1) / (2 * nredox));
  e = static_cast<int>(static_cast<long>(n) * (2 * nredox - l) / (2 * nredox));
  if (s < first) s = first;
  if (s < e) {
    int k = s;
    for (int j = s; j < e; ++j) {
      if (c.isim[j] < c.isim[k]) k = j;
    }
    pa = peak_at(c, n, first, k);
  }
  if (!defined(pc) || !defined(pa)) return no_peak(Technique::CV);
  return format(" %8.2f %12.5E %8.2f %12.5E %8.2f %6.2f", pc.E, pc.i, pa.E, pa.i, (pc.E + pa.E) * 0.5f,
                pa.E - pc.E);
}

// Potential where the line through the outer pair o and the inner pair i reaches half
// the peak height.
double flank_crossing(const CurveBuffers& c, int o, int i, double isu) {
  const double d = net(c, i) - net(c, o);
  if (d == 0) return kUndefined;
  return (isu * 0.5 * (pair_potential(c, i) - pair_potential(c, o)) - net(c, o) * pair_potential(c, i) +
          net(c, i) * pair_potential(c, o)) /
         d;
}

std::string swv_values(const CurveBuffers& c, int n, double st, int nredox, int l) {
  int s, e;
  window(n, l, nredox, s, e);
  if (s % 2 == 0) ++s;  // pairs start at odd points
  int peak = -1;
  for (int j = s; j < e && j + 1 < n; j += 2) {
    if (peak < 0 || net(c, j) > net(c, peak)) peak = j;
  }
  if (peak < 0) return no_peak(Technique::SWV);
  const PeakPoint p = parabola_peak(c, n, Technique::SWV, peak);
  if (!defined(p)) return no_peak(Technique::SWV);
  const double isu = p.i;
  // The flank walks stop at the ends of the curve; a flank that never falls to half
  // height leaves the width undefined.
  int jl = peak - 2;
  while (jl >= 1 && 2.0 * net(c, jl) > isu) jl -= 2;
  int jr = peak + 2;
  while (jr + 1 < n && 2.0 * net(c, jr) > isu) jr += 2;
  double width = kUndefined;
  if (jl >= 1 && jr + 1 < n) width = flank_crossing(c, jl, jl + 2, isu) - flank_crossing(c, jr, jr - 2, isu);
  double area = 0;
  for (int m = s; m < e - 2 && m + 3 < n; m += 2) area += (net(c, m) + net(c, m + 2)) * st * 0.5;
  return format(" %8.2f %12.5E", p.E, p.i, 0, 0) + " " + value_or_dash("%6.2f", 6, static_cast<float>(width)) +
         format(" %12.5E", static_cast<float>(area), 0, 0, 0);
}

std::string sdc_values(const CurveBuffers& c, int n, int first, int nredox, int l) {
  int s, e;
  window(n, l, nredox, s, e);
  if (s < first) s = first;
  float half = kUndefined, slope = kUndefined, il = kUndefined;
  if (s < e) {
    int kmin = s, kmax = s;
    for (int j = s; j < e; ++j) {
      if (c.isim[j] < c.isim[kmin]) kmin = j;
      if (c.isim[j] > c.isim[kmax]) kmax = j;
    }
    const double imin = c.isim[kmin], imax = c.isim[kmax];
    il = static_cast<float>(imax);
    if (imax > imin) {
      auto u = [&](int j) { return (c.isim[j] - imin) / (imax - imin); };
      int khi = kmax, klo = kmin;
      while (khi > s && u(khi) > 0.98) --khi;
      while (klo < e - 1 && u(klo) < 0.02) ++klo;
      double sx = 0, sy = 0, sxy = 0, syy = 0, m = 0;
      for (int j = klo; j <= khi; ++j) {
        const double y = std::log10((imax - c.isim[j] + imin) / (c.isim[j] - imin));
        if (!std::isfinite(y)) continue;
        const double x = c.epot[j];
        sx += x;
        sy += y;
        sxy += x * y;
        syy += y * y;
        m += 1;
      }
      const double den = m * syy - sy * sy;
      if (m >= 2 && den != 0) {
        half = static_cast<float>((sx * syy - sy * sxy) / den);
        slope = static_cast<float>((m * sxy - sy * sx) / den);
      }
    }
  }
  if (!std::isfinite(half) || !std::isfinite(slope) || !std::isfinite(il)) return no_peak(Technique::SDC);
  return format(" %8.2f %12.5E %6.1f", half, il, slope, 0);
}

}  // namespace

PeakPoint parabola_peak(const CurveBuffers& c, int n, Technique t, int a) {
  if (t == Technique::SWV) {
    PeakPoint self{static_cast<float>(pair_potential(c, a)), static_cast<float>(net(c, a))};
    if (a - 2 < 1 || a + 3 >= n) return self;
    return vertex_of(pair_potential(c, a - 2), net(c, a - 2), pair_potential(c, a), net(c, a),
                     pair_potential(c, a + 2), net(c, a + 2), self);
  }
  PeakPoint self{static_cast<float>(c.epot[a]), c.isim[a]};
  if (a - 1 < 0 || a + 1 >= n) return self;
  return vertex_of(c.epot[a - 1], c.isim[a - 1], c.epot[a], c.isim[a], c.epot[a + 1], c.isim[a + 1], self);
}

std::string couple_header(Technique t, int l) {
  char buf[96];
  switch (t) {
    case Technique::CV:
      std::snprintf(buf, sizeof buf, " Epc [%2d]          ipc      Epa          ipa       E\xAB    DEp", l + 1);
      break;
    case Technique::SWV:
      std::snprintf(buf, sizeof buf, " Esu [%2d]          isu     W\xAB           St", l + 1);
      break;
    case Technique::CA: return "Nothing to do in CA mode!";
    default: std::snprintf(buf, sizeof buf, "  E\xAB [%2d]           il  slope", l + 1); break;
  }
  return buf;
}

std::string couple_rule(Technique t) {
  switch (t) {
    case Technique::CV: return " -------- ------------ -------- ------------ -------- ------";
    case Technique::SWV: return " -------- ------------ ------ ------------";
    case Technique::CA: return "Nothing to do in CA mode!";
    default: return " -------- ------------ ------";
  }
}

std::string couple_values(const CurveBuffers& c, const ExperimentParameters& p, int nredox, int l) {
  int n = p.NP;
  if (n > MAX_POINTS) n = MAX_POINTS;
  if (n < 1 || nredox < 1) return "";
  switch (p.technique) {
    case Technique::CV: return cv_values(c, n, first_measured_point(p), nredox, l);
    case Technique::SWV: return swv_values(c, n, p.ST, nredox, l);  // its pairs start at point 1
    case Technique::SDC: return sdc_values(c, n, first_measured_point(p), nredox, l);
    default: return "";
  }
}

}  // namespace zan
