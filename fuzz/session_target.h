// A screen target: the fuzzed bytes are the keys typed at a screen of the program's
// App, shown on the test presenter. The screen ends through the end of the keys
// ("Input ended", a fatal error) or by its own command; either is a clean end.
#pragma once

#include <memory>
#include <string_view>

#include "app/app.h"
#include "fuzz/fuzz_input.h"
#include "platform/platform.h"
#include "platform/test_presenter.h"

namespace zan::fuzz {

struct ScreenSession {
  std::unique_ptr<Platform> platform = std::make_unique<Platform>();
  TestPresenter keys;
  std::unique_ptr<App> app = std::make_unique<App>(*platform);

  ScreenSession(const uint8_t* data, size_t size) {
    platform->attach(&keys);
    keys.keys(std::string_view(reinterpret_cast<const char*>(data), size));
  }

  /// Species 1 + e = 2, D 1e-5 cm^2/s, 1 mM of species 1: the smallest mechanism
  /// that every screen and the engine accept.
  void one_couple() {
    Mechanism& m = app->model.mech;
    m.nspecies = 2;
    m.D[0] = m.D[1] = 1e-5f;
    app->model.conc[0] = 1;
    m.nredox = 1;
    m.redox[0] = RedoxCouple{1, 2, 1, -500, 1e4, 0.5};
    m.nchem = 0;
  }
};

}  // namespace zan::fuzz
