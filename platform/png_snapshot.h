// PNG snapshots of the graphics screen in its 16 colours.
#pragma once

#include <string>

namespace zan {

class Graphics;

/// Writes the 640 x 480 screen as a PNG file; false when the file cannot be written.
bool write_png_snapshot(const Graphics& g, const std::string& path);

}  // namespace zan
