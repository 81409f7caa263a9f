// The texts of the analysis report "logout": the repeated Analysis section, the two
// header lines and the parameter columns of a row. Lines end CR LF in the report; the
// texts here carry no line end unless they say so. The header texts are CP437.
#pragma once

#include <string>

namespace zan {

struct AnalysisEntry;
struct Model;

/// "Analysis\r\n", one line per entry in the mechanism-file form, then
/// "\r\n\r\nStarting Analyse mode...\r\n\r\n".
std::string analysis_section(const Model& m, int count);

/// Line 1 (headers) and line 2 (rules) of the table: the entries' columns, then the
/// couple columns of the technique.
std::string header_line(const Model& m, int count);
std::string rule_line(const Model& m, int count);

/// The entries' columns of a row: each current value in its column's format.
std::string row_values(const AnalysisEntry* entries, int count);
std::string row_values(const Model& m, int count);

}  // namespace zan
