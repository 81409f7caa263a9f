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

/// measurement: the 1-based measurement of a file of several to read, 0 the default
/// (the readers of files that hold one ignore it; parse_measured refuses more than 1).
MeasuredCurve read_gamry(const Lines& lines, const std::string& name, int measurement);
MeasuredCurve read_eclab(const Lines& lines, const std::string& name);
MeasuredCurve read_chi(const Lines& lines, const std::string& name);
MeasuredCurve read_pssession(std::string_view text, const std::string& name, int measurement);
/// Plain CSV/TSV and the NOVA export (a CSV whose column names the NOVA software
/// chose); format says which to report.
MeasuredCurve read_csv(const Lines& lines, const std::string& name, DataFormat format, int measurement);

/// The measurement to read of count (asked 0: the last), refused when it does not exist.
int choose_measurement(size_t count, int asked, const std::string& name);

/// Keeps rows [begin, end) of every column of c.
void keep_rows(MeasuredCurve& c, size_t begin, size_t end);

/// The range of the potentials of rows [begin, end) of E into s.
void potential_range(const std::vector<double>& E, size_t begin, size_t end, MeasurementSummary& s);

struct TableLayout;

/// Line of the first row of column names that names a potential and a current (or
/// the square-wave pulse currents), its layout into *layout; lines.size() when no line
/// near the top does.
size_t find_column_header(const Lines& lines, TableLayout* layout);

/// The format of a decoded text, told by its first lines.
DataFormat detect_format(const Lines& lines, std::string_view text);

}  // namespace zan
