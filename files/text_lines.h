// Reading the text of a file: line by line as the readers' 80-character buffer does,
// or all that is left.
#pragma once

#include <cstdio>
#include <string>

namespace zan {

/// Reads one line as a buffer of 80 characters does: up to and including the line
/// feed, at most 79 characters; a longer line comes as several. False at end of file.
bool read_file_line(std::FILE* f, std::string& line);

/// The rest of a file, from its present position.
std::string rest_of(std::FILE* f);

}  // namespace zan
