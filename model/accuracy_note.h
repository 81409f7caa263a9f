// How a simulation states its accuracy: the estimated discretisation error of its
// peak current (runs with an AC target), on the screen and in the reports.
#pragma once

#include <cstdio>
#include <string>

namespace zan {

/// "discretisation error about 0.087 % (NI 48)" for an estimate (a fraction) of a run
/// at NI time steps per potential step; "" when the run made none (accuracy < 0).
inline std::string accuracy_note(double accuracy, int ni) {
  if (!(accuracy >= 0)) return "";
  char text[64];
  std::snprintf(text, sizeof text, "discretisation error about %.2g %% (NI %d)", accuracy * 100, ni);
  return text;
}

}  // namespace zan
