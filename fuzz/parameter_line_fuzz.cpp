// The parameter screen's command line: every typed line goes through the parameter
// parser and the derived counts the screen shows (align_potentials,
// count_points_rounding_times, calc_ni), with the warnings that wait for a key.
#include "base/fatal_error.h"
#include "fuzz/session_target.h"
#include "setup/screens.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zan::fuzz::ScreenSession s(data, size);
  s.one_couple();
  try {
    // RUN leaves the screen; the next lines go to a fresh screen on the same settings.
    for (;;) zan::parameter_screen(*s.app);
  } catch (const zan::FatalError&) {
  }
  const zan::ExperimentParameters& p = s.app->model.par;
  if (p.AM < zan::AM_ALL || p.AM > zan::AM_LINEAR) std::abort();
  return 0;
}
