// Placeholder until the keyword tables and the parameter parser land.
#include "main/fatal_error.h"
#include "model/keywords.h"

namespace zan {

const char* const ParameterKeywords[] = {"_*_"};
const char* const FitKeywords[] = {"_*_"};
const char* const AnalysisKeywords[] = {"_*_"};
const char* const ElectrodeNames[3] = {"Solid", " HMDE", "  DME"};

int16_t match_keyword(const char*&, const char* const*) { return -1; }
int16_t set_parameter(Model&, const char*, int16_t) { return 1; }

}  // namespace zan
