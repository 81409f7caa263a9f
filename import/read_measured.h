// Reading any supported instrument export into a MeasuredCurve: the format is told by
// the content (the extension plays no part), the text decoded, the rows read by the
// format's reader.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "import/measured_curve.h"

namespace zan {

/// The format of a file's bytes; Unknown when it is none of them.
DataFormat detect_data_format(std::string_view bytes);

/// Reads an export held in memory; name is used in messages only. Every fault, and a
/// file that is none of the formats, ends through fatal_error. An M270 file is not read
/// here (its own reader does that): it is refused as not an export.
/// measurement: of a file that holds several, the 1-based one to read (0: the last).
MeasuredCurve parse_measured(std::string_view bytes, const std::string& name, int measurement = 0);

/// Reads the file at path; a file that cannot be opened is refused with
/// "Unable to read data file [%s].".
MeasuredCurve read_measured(const std::string& path, int measurement = 0);

/// The largest data file read: far above any export of a measurement (a million rows
/// of text are some 50 MB), far below what its readers would need memory for.
constexpr size_t kMaxDataFileBytes = size_t{512} << 20;

/// The whole file; false when it cannot be opened as a regular file. A file above
/// kMaxDataFileBytes is refused at once through fatal_error, naming it.
bool read_whole_file(const std::string& path, std::string& bytes);

}  // namespace zan
