// What a file is, by its extension, and the program's mode that a start-up file sets.
#pragma once

#include <cstdint>

namespace zan {

/// Kind of the start-up file, decided by its extension; it is also the run's mode:
/// Keyboard and Mechanism mean simulation mode, the others best-fit mode.
enum class FileKind : int16_t {
  Keyboard = 0,   // empty name: the mechanism is typed
  Mechanism = 1,  // ".mec"
  M270 = 2,       // any other extension
  Fit = 3,        // ".fit"
  Ascii = 4,      // ".prn"
  Sim = 5,        // ".sim"
};

/// True in simulation mode (keyboard or mechanism file).
inline bool is_simulation_mode(FileKind k) { return k == FileKind::Keyboard || k == FileKind::Mechanism; }

}  // namespace zan
