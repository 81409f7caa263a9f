// The terminal presenter: ncursesw shows the console cells in colour and the graphics
// screen as sixel or braille cells, and decodes the terminal's keys.
#pragma once

#include <memory>

#include "platform/presenter.h"

namespace zan {

struct Platform;

/// A presenter on the controlling terminal, or nullptr when the terminal cannot be
/// used.
std::unique_ptr<Presenter> make_terminal_presenter(Platform& platform);

}  // namespace zan
