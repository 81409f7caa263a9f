// A plot context over records of its own and a screen with no presenter.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/curves.h"
#include "model/experiment.h"
#include "platform/graphics.h"
#include "plot/plot.h"

namespace zan {

class PlotTest : public testing::Test {
 protected:
  PlotTest() {
    pc.gfx = gfx.get();
    pc.scale = &scale;
    pc.par = &par;
    pc.curves = curves.get();
    pc.lin = &lin;
    gfx->init();
  }

  std::vector<uint8_t> screen() const {
    const uint8_t* p = gfx->pixels();
    return std::vector<uint8_t>(p, p + Graphics::kWidth * Graphics::kHeight);
  }

  /// Lit pixels strictly inside the plot box, where only ticks and points belong.
  int lit_inside(int colour_bits) const {
    int lit = 0;
    for (int y = scale.top + 1; y < scale.top + scale.height; ++y)
      for (int x = scale.left + 1; x < gfx->max_x(); ++x)
        if (gfx->get_pixel(x, y) == colour_bits) ++lit;
    return lit;
  }

  std::unique_ptr<Graphics> gfx = std::make_unique<Graphics>();
  std::unique_ptr<CurveBuffers> curves = std::make_unique<CurveBuffers>();
  PlotScale scale;
  ExperimentParameters par;
  LinearScale lin;
  PlotContext pc;
};

}  // namespace zan
