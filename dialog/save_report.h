// What a save wrote, said on the console once the file is in place, so that nobody has
// to guess which file a Y answer made or overwrote.
#pragma once

#include <string>

namespace zan {

class Console;

/// "Saved [revers-fit.sim]: simulation file, 1001 points, 12506 bytes." what names
/// the kind of file and what it holds; the size is the file's on disk.
void report_saved(Console& con, const std::string& path, const std::string& what);

/// The line report_saved prints, without its line end.
std::string saved_text(const std::string& path, const std::string& what);

/// "1 point", "1001 points": a count with its noun.
std::string counted(long n, const char* noun);

}  // namespace zan
