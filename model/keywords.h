// Keyword tables and the parameter-line parser. Keywords are at most three
// characters, compared without regard to case; searched tables end with "_*_".
#pragma once

#include <cstdint>

#include "model/model.h"

namespace zan {

/// Indexes of ParameterKeywords.
enum ParameterKeyword : int16_t {
  KW_CO = 0,
  KW_CP,
  KW_CT,
  KW_ET,
  KW_SR,
  KW_FR,
  KW_SI,
  KW_ST,
  KW_TP,
  KW_AM,
  KW_PH,
  KW_NP,
  KW_NI,
  KW_WE,
  KW_WRK,
  KW_AP,
  KW_AR,
  KW_MF,
  KW_IP,
  KW_V1,
  KW_E1,
  KW_VD,
  KW_T1,
  KW_V2,
  KW_E2,
  KW_FP,
  KW_T2,
  KW_NC,
  KW_SC,
  KW_IR,
  KW_RU,
  KW_DL,
  KW_TE,
  KW_CV,
  KW_SWV,
  KW_CA,
  KW_SDC,
  KW_RUN,
  KW_CLL,
  KW_DE1,
  KW_DAT,
  KW_EXT,
  KW_DR,
  KW_TR,
  KW_END,
  KW_AC,    // after END: every keyword before it keeps its index
  KW_COUNT  // 46
};

/// Indexes of FitKeywords; 0..7 are also the ParamKind values. FK_MS ("ms N") sets the
/// number of starts of a fit.
enum FitKeyword : int16_t {
  FK_E = 0,
  FK_KE,
  FK_A,
  FK_N,
  FK_KF,
  FK_KB,
  FK_D,
  FK_C,
  FK_EX,
  FK_SA,
  FK_O,
  FK_R,
  FK_SF,
  FK_MS
};

/// Indexes of AnalysisKeywords, the keyword of an AnalysisEntry. Up to AK_TE they set
/// an experiment setting and take no item; from AK_E on they take a couple (AK_E,
/// AK_KE, AK_ALPHA, AK_KTE, AK_KLE), a reaction (AK_KF, AK_KB, AK_KTC; AK_KLC also
/// needs the couple of the same number) or a species (AK_C, AK_D). KtE/KlE set Ke,
/// and KtC/KlC scale Kf and Kb, from the dimensionless rate log10 value.
enum AnalysisKeyword : int16_t {
  AK_SI = 0,
  AK_NI,
  AK_PH,
  AK_SR,
  AK_FR,
  AK_ST,
  AK_TE,
  AK_E,
  AK_KE,
  AK_ALPHA,
  AK_KF,
  AK_KB,
  AK_KTE,
  AK_KLE,
  AK_KTC,
  AK_KLC,
  AK_C,
  AK_D,
  AK_LAST_SETTING = AK_TE
};

extern const char* const ParameterKeywords[];  // 46 keywords, then "_*_"
extern const char* const FitKeywords[];        // 13 keywords, then "_*_"
extern const char* const AnalysisKeywords[];   // 18 keywords, then "_*_"
extern const char* const ElectrodeNames[3];    // "Solid", " HMDE", "  DME"

/// Reads a keyword of up to three characters at the cursor and returns its index in
/// the table, or -1. The cursor is advanced past the keyword and the blanks after it;
/// the rest of a longer word stays as the start of the value.
int16_t match_keyword(const char*& cursor, const char* const* table);

/// What set_parameter did with a value.
enum ParamResult : int16_t {
  kAccepted = 0,
  kRefused = 1,  // nothing changed
};

/// Applies one value to the experiment settings: kAccepted, or kRefused with nothing
/// changed. NI needs the mechanism and concentrations for calc_ni.
/// Besides the refusals of each keyword, a value that its field cannot hold (a
/// potential beyond the 16-bit millivolt range, a number too large for its field)
/// is refused, and so is AM with a negative number in CV: no acquisition mode
/// outside 0..6 is ever stored.
ParamResult set_parameter(Model& m, const char* value, int16_t keyword);

}  // namespace zan
