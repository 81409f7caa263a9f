#include "model/analysis_series.h"

#include <cmath>

namespace zan {

SeriesLength series_length(const AnalysisEntry& a, uint64_t cap) {
  SeriesLength s;
  if (!std::isfinite(a.first) || !std::isfinite(a.last) || !std::isfinite(a.step)) {
    s.fault = SeriesFault::NotFinite;
    return s;
  }
  double v = a.first + a.step;
  s.count = 1;
  if (!(v <= a.last)) return s;  // the first addition passes last: one value
  // From here on the series goes on at least once more; it ends only by going up.
  if (a.step == 0) {
    s.fault = SeriesFault::ZeroStep;
    return s;
  }
  if (a.step < 0) {
    s.fault = SeriesFault::WrongSign;
    return s;
  }
  const double estimate = std::floor((a.last - a.first) / a.step) + 1;
  if (estimate > static_cast<double>(cap) + 2) {
    // Far more than the cap: no need to add them all up.
    if (a.first + a.step == a.first) s.fault = SeriesFault::TinyStep;
    s.count = estimate >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(estimate);
    s.exact = false;
    return s;
  }
  while (v <= a.last) {
    const double next = v + a.step;
    if (next == v) {
      s.fault = SeriesFault::TinyStep;
      return s;
    }
    ++s.count;
    v = next;
  }
  return s;
}

const char* series_fault_text(SeriesFault f) {
  switch (f) {
    case SeriesFault::NotFinite: return "first, last and step must be numbers";
    case SeriesFault::ZeroStep: return "a step of 0 never reaches the last value";
    case SeriesFault::WrongSign: return "a negative step never reaches the last value";
    case SeriesFault::TinyStep: return "the step is too small to change the value";
    case SeriesFault::None: break;
  }
  return "";
}

SeriesLength grid_size(const AnalysisEntry* entries, int count, uint64_t cap) {
  SeriesLength g;
  g.count = 1;
  for (int k = 0; k < count; ++k) {
    const SeriesLength s = series_length(entries[k], cap);
    if (s.fault != SeriesFault::None) return s;
    g.exact = g.exact && s.exact;
    if (g.count > UINT64_MAX / s.count) {
      g.count = UINT64_MAX;
      g.exact = false;
    } else {
      g.count *= s.count;
    }
  }
  return g;
}

}  // namespace zan
