// One reader per export format. Each takes the decoded lines of the file and its name
// (for messages) and returns the rows and the header values; any fault ends through
// import_error with the reader's message.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "import/measured_curve.h"

namespace zan {

using Lines = std::vector<std::string_view>;

MeasuredCurve read_gamry(const Lines& lines, const std::string& name);
MeasuredCurve read_eclab(const Lines& lines, const std::string& name);
MeasuredCurve read_chi(const Lines& lines, const std::string& name);
MeasuredCurve read_pssession(std::string_view text, const std::string& name);
/// Plain CSV/TSV and the NOVA export (a CSV whose column names the NOVA software
/// chose); format says which to report.
MeasuredCurve read_csv(const Lines& lines, const std::string& name, DataFormat format);

struct TableLayout;

/// Line of the first row of column names that names a potential and a current (or
/// the square-wave pulse currents), its layout into *layout; lines.size() when no line
/// near the top does.
size_t find_column_header(const Lines& lines, TableLayout* layout);

/// The format of a decoded text, told by its first lines.
DataFormat detect_format(const Lines& lines, std::string_view text);

}  // namespace zan
