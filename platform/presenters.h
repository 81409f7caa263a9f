// Choosing and making the presenter of a run.
#pragma once

#include <memory>
#include <string>

#include "platform/presenter.h"

namespace zan {

struct Platform;

enum class DisplayKind { Auto, Terminal, None };

/// Auto: the terminal presenter when standard input and output are terminals,
/// otherwise headless. None: headless.
std::unique_ptr<Presenter> make_presenter(DisplayKind kind, Platform& platform);

}  // namespace zan
