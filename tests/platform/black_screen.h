// A graphics screen of its own, cleared to black, for the render tests.
#pragma once

#include <memory>

#include "platform/graphics.h"

namespace zan {

inline std::unique_ptr<Graphics> black_screen() {
  auto g = std::make_unique<Graphics>();
  g->set_bk_color(0);
  g->clear_device();
  return g;
}

}  // namespace zan
