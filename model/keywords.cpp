// The keyword tables of the program and the keyword reader every command line and
// header line goes through. A keyword's index is its position in its table; searched
// tables end with "_*_", which is never matched.
#include "model/keywords.h"

#include <cstring>

namespace zan {

const char* const ParameterKeywords[] = {
    "CO", "CP", "CT",  "ET", "SR",  "FR",  "SI",  "ST",  "TP",  "AM",  "PH", "NP", "NI",  "WE", "WRK", "AP",
    "AR", "MF", "IP",  "V1", "E1",  "VD",  "T1",  "V2",  "E2",  "FP",  "T2", "NC", "SC",  "IR", "RU",  "DL",
    "TE", "CV", "SWV", "CA", "SDC", "RUN", "CLL", "DE1", "DAT", "EXT", "DR", "TR", "END", "AC", "_*_"};
static_assert(sizeof(ParameterKeywords) / sizeof(ParameterKeywords[0]) == KW_COUNT + 1);

const char* const FitKeywords[] = {"e",  "ke", "a", "n", "kf", "kb", "d",  "c",
                                   "ex", "sa", "o", "r", "sf", "ms", "_*_"};
static_assert(sizeof(FitKeywords) / sizeof(FitKeywords[0]) == FK_MS + 2);

const char* const AnalysisKeywords[] = {"SI", "NI", "PH",  "SR",  "FR",  "ST",  "TE", "E", "Ke", "a",
                                        "Kf", "Kb", "KtE", "KlE", "KtC", "KlC", "C",  "D", "_*_"};
static_assert(sizeof(AnalysisKeywords) / sizeof(AnalysisKeywords[0]) == MAX_ANALYSIS + 1);

const char* const ElectrodeNames[3] = {"Solid", " HMDE", "  DME"};

namespace {

constexpr const char* END_MARK = "_*_";

// The blanks of the C library's isspace in the "C" locale.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// ASCII case folding only: code-page-437 bytes above 127 compare as they are.
char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_word(const char* taken, const char* entry) {
  for (; *taken && *entry; ++taken, ++entry) {
    if (fold(*taken) != fold(*entry)) return false;
  }
  return *taken == *entry;
}

}  // namespace

int16_t match_keyword(const char*& cursor, const char* const* table) {
  if (*cursor == '\0') return -1;
  while (is_blank(*cursor)) ++cursor;
  // Up to three characters form the keyword; the rest of a longer word is the value.
  char taken[4] = {};
  for (int k = 0; k < 3 && *cursor != '\0' && !is_blank(*cursor); ++k) taken[k] = *cursor++;
  while (is_blank(*cursor)) ++cursor;
  for (int16_t i = 0; std::strcmp(table[i], END_MARK) != 0; ++i) {
    if (same_word(taken, table[i])) return i;
  }
  return -1;
}

}  // namespace zan
