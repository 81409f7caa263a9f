#include "platform/png_snapshot.h"

namespace zan {

// Placeholder until the PNG writer lands: nothing is written.
bool write_png_snapshot(const Graphics&, const std::string&) { return false; }

}  // namespace zan
