// An App on the test presenter: scripted keys, console cells read back.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/app.h"
#include "platform/platform.h"
#include "platform/test_presenter.h"

namespace zan {

class SetupTest : public testing::Test {
 protected:
  SetupTest() { platform->attach(&keys); }

  /// len characters of row from col.
  std::string text(int col, int row, size_t len) const {
    return con().row_text(row).substr(static_cast<size_t>(col - 1), len);
  }
  /// The row without its trailing blanks.
  std::string row(int r) const {
    std::string s = con().row_text(r);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  uint8_t attr(int col, int row) const { return con().cell(col, row).attr; }
  /// True when every cell of [col, col + len) on row has the attribute.
  bool attr_run(int col, int row, int len, uint8_t a) const {
    for (int c = col; c < col + len; ++c)
      if (attr(c, row) != a) return false;
    return true;
  }
  Console& con() const { return platform->console; }
  Model& model() { return app->model; }

  /// One couple Ox 1 + e <=> Red 2 over two species, no chemistry.
  void two_species_one_couple() {
    Model& m = model();
    m.mech.nspecies = 2;
    m.conc[0] = 1;
    m.conc[1] = 0;
    m.mech.D[0] = m.mech.D[1] = 1e-5f;
    m.mech.nredox = 1;
    m.mech.redox[0] = RedoxCouple{1, 2, 1, -200, 0.01, 0.5};
    m.mech.nchem = 0;
  }

  std::unique_ptr<Platform> platform = std::make_unique<Platform>();
  TestPresenter keys;
  std::unique_ptr<App> app = std::make_unique<App>(*platform);
};

}  // namespace zan
