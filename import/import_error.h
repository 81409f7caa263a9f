// Every refusal of the importer ends through fatal_error with a message that names the
// file in brackets, as the program's other readers do.
#pragma once

#include <string>

namespace zan {

/// printf-style message, then fatal_error with it as its one argument.
[[noreturn]] void import_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zan
