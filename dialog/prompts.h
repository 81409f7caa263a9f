// Console services shared by the whole program: the one-letter question, the
// file-name prompt and the offer of an existing file.
#pragma once

#include <string>

#include "model/model.h"

namespace zan {

class Console;

/// The extensions ask_filename adds, by index.
enum ExtensionIndex : int {
  EXT_NONE = 0,  // "": the start-up name, typed whole (keyboard entry when empty)
  EXT_MEC = 1,
  EXT_FIT = 2,
  EXT_SIM = 3,
  EXT_PRN = 4,
  EXT_LOG = 5,
};

/// Indexed by ExtensionIndex: "", ".mec", ".fit", ".sim", ".prn", ".log".
extern const char* const FileExtensions[6];

/// Prints the question with "(Y/N)? " built from the letters, waits for one of the
/// (upper-case) letters in either case, echoes it with a line feed and returns it.
char ask_letter(Console& con, const char* question, const char* letters);

/// EXT_NONE: reads a name of at most 12 characters (the caller printed its prompt).
/// Other indexes: prints "Enter filename (don't add %s): ", reads at most 8
/// characters and appends the extension.
std::string ask_filename(Console& con, int extension_index);

/// When the file exists, asks whether to load it, another or none: true to load (the
/// name may have been changed), false not to.
bool offer_file(Console& con, std::string& name);

}  // namespace zan
