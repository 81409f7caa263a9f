// Keyboard entry of a mechanism.
#pragma once

#include <cstdint>

namespace zan {

class Console;
struct Model;

/// Asks for the species, couples and reactions until each entry is valid.
void input_mechanism(Console& con, Model& m);

/// The next screen row; past row 24 the screen scrolls and the row stays 24.
int16_t next_line(Console& con, int16_t row);

}  // namespace zan
