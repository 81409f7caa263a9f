// The two virtual devices of the program and the presenter that shows them.
#pragma once

#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/presenter.h"

namespace zan {

struct Platform {
  Console console;
  Graphics graphics;

  Platform() { console.set_graphics(&graphics); }
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  void attach(Presenter* p) {
    console.set_presenter(p);
    graphics.set_presenter(p);
  }
};

}  // namespace zan
