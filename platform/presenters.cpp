#include "platform/presenters.h"

#include <unistd.h>

#include <cstdio>

#include "platform/headless_presenter.h"
#include "platform/terminal_presenter.h"

namespace zan {

std::unique_ptr<Presenter> make_presenter(DisplayKind kind, Platform& platform) {
  // The terminal presenter needs a keyboard and a screen: both standard streams must
  // be terminals for Auto to choose it. A script (`zan x.mec < keys.txt`) or a
  // transcript piped on runs headless.
  const bool want_terminal =
      kind == DisplayKind::Terminal || (kind == DisplayKind::Auto && isatty(0) && isatty(1));
  if (want_terminal) {
    if (auto p = make_terminal_presenter(platform)) return p;
    if (kind == DisplayKind::Terminal) std::fputs("zan: the terminal cannot be used; running headless\n", stderr);
  }
  return make_headless_presenter();
}

}  // namespace zan
