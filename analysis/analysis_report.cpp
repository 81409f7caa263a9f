/*
 * Builds the report's text pieces from analysis entries. Header, rule and row go through one
 * joining helper and one table indexed by keyword, which keeps their columns aligned. Header and
 * rule then add a group for each redox couple, while a row here ends after the entries' columns.
 * Nothing is written or kept between calls.
 */
#include "analysis/analysis_report.h"

#include <cstdio>

#include "analysis/peak_analysis.h"
#include "model/keywords.h"
#include "model/model.h"

namespace zan {

namespace {

// Report column of each analysis keyword: value format, header and rule texts of the
// same width.
struct Column {
  const char* format;
  const char* header;
  const char* rule;
};
// Indexed by an entry's keyword, so the order must follow the keyword numbering. SI and NI side by
// side give "SI  NI", "-- ---" and, for values 1 and 5, " 1   5", six characters each. The widths
// are minimums: a longer value pushes the rest of its row to the right.
const Column kColumns[MAX_ANALYSIS] = {
    {"%2.0f", "SI", "--"},
    {"%3.0f", " NI", "---"},
    {"%3.0f", " PH", "---"},
    {"%7.3f", "     SR", "-------"},
    {"%7.1f", "     FR", "-------"},
    {"%12.5E", "      ST (s)", "------------"},
    {"%7.1f", "     TE", "-------"},
    {"%5.0f", "    E", "-----"},
    {"%12.5E", "          Ke", "------------"},
    {"%8.5f", "       \xE0", "--------"},
    {"%12.5E", "          Kf", "------------"},
    {"%12.5E", "          Kb", "------------"},
    {"%10.4f", "  log Ke\xFB\xE7", "----------"},
    {"%10.4f", "  log Ke\xFB\xEA", "----------"},
    {"%12.5f", "log (Kf+Kb)\xE7", "------------"},
    {"%12.5f", "log (Kf+Kb)\xEA", "------------"},
    {"%10.4G", "     C    ", "----------"},
    {"%10.4E", "     D    ", "----------"},
};

// The entries' texts of one kind, a space between two.
template <class Text>
std::string columns(const AnalysisEntry* entries, int count, Text text) {
  std::string line;
  for (int k = 0; k < count; ++k) {
    if (k > 0) line += ' ';
    line += text(entries[k]);
  }
  return line;
}

}  // namespace

std::string analysis_section(const Model& m, int count) {
  std::string s = "Analysis\r\n";
  char buf[200];
  for (int k = 0; k < count; ++k) {
    const AnalysisEntry& a = m.analysis[k];
    if (a.keyword <= AK_LAST_SETTING) {
      std::snprintf(buf, sizeof buf, "%s %g %g %g\r\n", AnalysisKeywords[a.keyword], a.first, a.last, a.step);
    } else {
      // Past the settings an entry also carries an item, counted from 0 in the model and printed
      // from 1.
      std::snprintf(buf, sizeof buf, "%s %d %g %g %g\r\n", AnalysisKeywords[a.keyword], a.item + 1, a.first,
                    a.last, a.step);
    }
    s += buf;
  }
  return s + "\r\n\r\nStarting Analyse mode...\r\n\r\n";
}

std::string header_line(const Model& m, int count) {
  std::string line =
      columns(m.analysis, count, [](const AnalysisEntry& a) { return std::string(kColumns[a.keyword].header); });
  // The CV, SWV and SDC groups begin with their own space, so no separator is added.
  for (int l = 0; l < m.mech.nredox; ++l) line += couple_header(m.par.technique, l);
  return line;
}

std::string rule_line(const Model& m, int count) {
  std::string line =
      columns(m.analysis, count, [](const AnalysisEntry& a) { return std::string(kColumns[a.keyword].rule); });
  for (int l = 0; l < m.mech.nredox; ++l) line += couple_rule(m.par.technique);
  return line;
}

std::string row_values(const AnalysisEntry* entries, int count) {
  return columns(entries, count, [](const AnalysisEntry& a) {
    char buf[400];  // %f of a value near DBL_MAX is over 300 characters long
    std::snprintf(buf, sizeof buf, kColumns[a.keyword].format, a.current);
    return std::string(buf);
  });
}

std::string row_values(const Model& m, int count) { return row_values(m.analysis, count); }

}  // namespace zan
