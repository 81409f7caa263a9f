// The mechanism screen's fit command language in a best-fit session over a measured
// curve of 101 points, including the range editor that "r" opens on the graphics
// screen (it reads the keys that follow).
#include "base/fatal_error.h"
#include "fuzz/session_target.h"
#include "setup/screens.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zan::fuzz::ScreenSession s(data, size);
  s.one_couple();
  zan::Model& m = s.app->model;
  m.mode = zan::FileKind::M270;
  m.curves.nexp = 101;
  for (int i = 0; i < 101; ++i) {
    m.curves.epot[i] = static_cast<int16_t>(-10 * i);
    m.curves.iexp[i] = static_cast<float>(i) * 1e-7f;
  }
  std::string name = "fuzz.mec";
  try {
    zan::PlotContext pc = s.app->plot_context();
    zan::init_graphics(pc);
    s.app->gfx.leave();
    for (;;) zan::mechanism_screen(*s.app, name);
  } catch (const zan::FatalError&) {
  }
  if (m.opt.count < 0 || m.opt.count > zan::MAX_PARAMS) std::abort();
  if (m.ranges.nranges < 0 || m.ranges.nranges > zan::MAX_RANGES) std::abort();
  for (int k = 0; k < m.ranges.nranges; ++k) {
    if (m.ranges.lo[k] < 0 || m.ranges.hi[k] > m.curves.nexp) std::abort();
  }
  return 0;
}
