// Placeholder until the terminal presenter lands.
#include "platform/terminal_presenter.h"

namespace zan {

std::unique_ptr<Presenter> make_terminal_presenter(Platform&) { return nullptr; }

}  // namespace zan
