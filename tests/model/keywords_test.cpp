/*
 * Checks how one text line becomes a stored setting, from recognising its keyword to converting,
 * accepting or refusing its value. Most checks send a line through apply, which lets match_keyword
 * find the word and move the cursor, then gives the rest to set_parameter together with the index
 * found. A refusal must leave the settings as they were, so several tests copy the Model first and
 * compare the two with same_settings. Some tests build a new Model for each row, while others
 * carry one Model through a sequence in which each line depends on the state left by the lines
 * before it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/keywords.h"

namespace zan {
namespace {

// Every field of the settings, so that a refusal can be shown to change nothing.
bool same_settings(const ExperimentParameters& a, const ExperimentParameters& b) {
  // The text fields are compared with strcmp, so bytes behind their terminators do not count as a
  // difference.
  return std::strcmp(a.CO, b.CO) == 0 && std::strcmp(a.date, b.date) == 0 && std::strcmp(a.time, b.time) == 0 &&
         a.CP == b.CP && a.CT == b.CT && a.ET == b.ET && a.SI == b.SI && a.SR == b.SR && a.ST == b.ST &&
         a.FR == b.FR && a.PH == b.PH && a.AM == b.AM && a.NP == b.NP && a.NI == b.NI && a.WE == b.WE &&
         a.AP == b.AP && a.AR == b.AR && a.IP == b.IP && a.V1 == b.V1 && a.VD == b.VD && a.V2 == b.V2 &&
         a.FP == b.FP && a.T2 == b.T2 && a.NC == b.NC && a.SC == b.SC && a.technique == b.technique &&
         a.IR == b.IR && a.DL == b.DL && a.RU == b.RU && a.segments == b.segments && a.TE == b.TE;
}

// A parameter line as the screen hands it over: keyword, then the advanced cursor.
ParamResult apply(Model& m, const char* line) {
  // The match is a statement of its own because it moves the cursor. Function arguments have no
  // fixed order of evaluation, so the move has to be finished before the call below. An unknown
  // word gives key -1, which is passed on and must come back as kRefused.
  const char* cursor = line;
  int16_t key = match_keyword(cursor, ParameterKeywords);
  return set_parameter(m, cursor, key);
}

// An index means something only together with its table: TE is 32 among the parameters but 6 in
// the analysis table. The rows mix upper and lower case because matching ignores case.
TEST(KeywordTables, IndexesFollowTheTables) {
  struct Case {
    const char* word;
    const char* const* table;
    int16_t index;
  } cases[] = {
      {"CO", ParameterKeywords, 0},   {"SR", ParameterKeywords, 4},   {"tp", ParameterKeywords, 8},
      {"NP", ParameterKeywords, 11},  {"wrk", ParameterKeywords, 14}, {"Mf", ParameterKeywords, 17},
      {"E2", ParameterKeywords, 24},  {"T2", ParameterKeywords, 26},  {"TE", ParameterKeywords, 32},
      {"swv", ParameterKeywords, 34}, {"CLL", ParameterKeywords, 38}, {"DE1", ParameterKeywords, 39},
      {"end", ParameterKeywords, 44}, {"ac", ParameterKeywords, 45},  {"E", FitKeywords, 0},
      {"KE", FitKeywords, 1},         {"c", FitKeywords, 7},          {"EX", FitKeywords, 8},
      {"sf", FitKeywords, 12},        {"MS", FitKeywords, FK_MS},     {"si", AnalysisKeywords, 0},
      {"TE", AnalysisKeywords, 6},    {"e", AnalysisKeywords, 7},     {"A", AnalysisKeywords, 9},
      {"kte", AnalysisKeywords, 12},  {"KLC", AnalysisKeywords, 15},  {"D", AnalysisKeywords, 17},
  };
  // The match advances its argument, so a copy is used and c.word stays whole for the failure
  // message.
  for (const auto& c : cases) {
    const char* cursor = c.word;
    EXPECT_EQ(match_keyword(cursor, c.table), c.index) << c.word;
  }
  // The last word, "ac", has index 45, so the count is 46 and the end marker sits at index 46. A
  // word added to the table moves both.
  EXPECT_EQ(KW_COUNT, 46);
  EXPECT_STREQ(ParameterKeywords[KW_COUNT], "_*_");
  EXPECT_STREQ(FitKeywords[14], "_*_");  // after "ms", the word for a fit's starts
  EXPECT_STREQ(AnalysisKeywords[18], "_*_");
  // The names are padded on the left to five characters.
  EXPECT_STREQ(ElectrodeNames[0], "Solid");
  EXPECT_STREQ(ElectrodeNames[1], " HMDE");
  EXPECT_STREQ(ElectrodeNames[2], "  DME");
}

// At most three letters form the keyword. Blanks before it and between it and the value are
// skipped, and a line end counts as blank, so "IP\r\n" leaves nothing. In "SWVX" the match takes
// SWV and leaves X as the value.
TEST(MatchKeyword, CursorRules) {
  struct Case {
    const char* line;
    int16_t index;
    const char* rest;
  } cases[] = {
      {"  ip \t -0.2", KW_IP, "-0.2"},
      {"IP\r\n", KW_IP, ""},
      {"SWVX", KW_SWV, "X"},        // the fourth letter starts the value
      {"RUNNING", KW_RUN, "NING"},  // a seven-letter word beginning with RUN
      {"CLL IR  N", KW_CLL, "IR  N"},
      {"XYZ 1", -1, "1"},  // not found: the cursor still advances
      {"I 5", -1, "5"},
      {"_*_", -1, ""},  // the end marker never matches
      {"   ", -1, ""},
      {"\x80\xE0 x", -1, "x"},  // high bytes are not letters
  };
  for (const auto& c : cases) {
    const char* cursor = c.line;
    EXPECT_EQ(match_keyword(cursor, ParameterKeywords), c.index) << c.line;
    EXPECT_STREQ(cursor, c.rest) << c.line;
  }
  // These are pointer comparisons, not text comparisons: on an empty line the cursor has to stay
  // on the terminator and not step past it.
  const char* empty = "";
  const char* before = empty;
  EXPECT_EQ(match_keyword(empty, ParameterKeywords), -1);
  EXPECT_EQ(empty, before);
}

TEST(SetParameter, ScanRateCouplesTheStepTime) {
  Model m;
  EXPECT_EQ(apply(m, "sr 0.05"), kAccepted);
  EXPECT_DOUBLE_EQ(m.par.SR, 0.05);
  EXPECT_DOUBLE_EQ(m.par.ST, 0.04);  // 2 mV at 50 mV/s
  // The copy is taken after the accepted line, so each refusal must keep 0.05 V/s and 0.04 s and
  // not fall back to the defaults.
  Model before = m;
  // The last value is above zero but still refused: 2 mV divided by 1e-320 V/s is 2e317 s, more
  // than a double can hold.
  for (const char* line : {"SR 0", "SR pass", "SR -1", "SR abc", "SR 1e-320"}) {
    EXPECT_EQ(apply(m, line), kRefused) << line;
    EXPECT_TRUE(same_settings(m.par, before.par)) << line;
  }
}

// Lambdas without captures convert to plain function pointers, so one table can name fields of
// different types, each read as a double.
TEST(SetParameter, NumericValuesAndUnits) {
  using Get = double (*)(const ExperimentParameters&);
  const Get SI = [](const ExperimentParameters& p) { return double(p.SI); };
  const Get ST = [](const ExperimentParameters& p) { return p.ST; };
  const Get PH = [](const ExperimentParameters& p) { return double(p.PH); };
  const Get FR = [](const ExperimentParameters& p) { return p.FR; };
  const Get RU = [](const ExperimentParameters& p) { return double(p.RU); };
  const Get DL = [](const ExperimentParameters& p) { return double(p.DL); };
  const Get TE = [](const ExperimentParameters& p) { return double(p.TE); };
  const Get CP = [](const ExperimentParameters& p) { return double(p.CP); };
  const Get CT = [](const ExperimentParameters& p) { return double(p.CT); };
  const Get ET = [](const ExperimentParameters& p) { return double(p.ET); };
  const Get FP = [](const ExperimentParameters& p) { return double(p.FP); };
  const Get NC = [](const ExperimentParameters& p) { return double(p.NC); };
  const Get SC = [](const ExperimentParameters& p) { return double(p.SC); };
  const Get AR = [](const ExperimentParameters& p) { return double(p.AR); };
  // SI is checked before it is rounded: 0.8 would round to 1 but is refused, while 0.9 is accepted
  // and stored as 1.
  struct Case {
    const char* line;
    int16_t result;
    Get get;
    double expect;
  } cases[] = {
      {"SI 0.9", 0, SI, 1},      {"SI 2.5", 0, SI, 3},
      {"SI 0.8", 1, SI, 2},      {"SI pass", 1, SI, 2},
      {"ST 5", 0, ST, 0.005},    {"TP p", 0, ST, 0},  // typed in ms
      {"PH 24.6", 0, PH, 25},    {"PH p", 0, PH, 0},
      {"FR pass", 0, FR, 0},     {"FR nan", 0, FR, 0},  // no number reads as 0
      {"RU 2", 0, RU, 2000},     {"RU p", 0, RU, 0},    // ohm, stored x 1000
      {"DL 10", 0, DL, 1e-5f},   {"DL p", 0, DL, 0},    // uF
      {"TE 25", 0, TE, 298.15f}, {"TE pass", 0, TE, 273.15f},
      {"CP -0.4", 0, CP, -400},  {"CP PASS", 0, CP, POTENTIAL_PASS},
      {"CT 2.5", 0, CT, 2.5},    {"ET p", 0, ET, TIME_PASS},
      {"FP -0.0005", 0, FP, 0},  {"FP -0.0015", 0, FP, -1},  // floor(v x 1000 + 0.5)
      {"NC 2.6", 0, NC, 3},      {"SC p", 0, SC, 0},
      {"AR 0", 1, AR, 0.01f},    {"MF p", 1, AR, 0.01f},
      {"MF 0.4", 0, AR, 0.4f},
  };
  // A new Model for each row means that a refused line shows the default, such as 2 for SI or 0.01
  // for AR.
  for (const auto& c : cases) {
    Model m;
    EXPECT_EQ(apply(m, c.line), c.result) << c.line;
    EXPECT_FLOAT_EQ(static_cast<float>(c.get(m.par)), static_cast<float>(c.expect)) << c.line;
  }
}

// The limit applies to the stored unit, not the typed one: 40 V becomes 40000 mV, past the 32767
// of a 16-bit integer, and -33 V becomes -33000 mV, below -32768. 1e999 reads as infinity, and
// 1e39 is beyond the range of a float.
TEST(SetParameter, ValuesTheFieldsCannotHoldAreRefused) {
  Model m;
  Model before = m;
  for (const char* line : {"IP 40", "V1 -33", "FP 1e9", "SI 1e9", "PH 40000", "NC 1e6", "CT 1e300", "RU 1e300",
                           "FR 1e999", "ST 1e999", "AM 1e999", "NI 1e9", "TE 1e39"}) {
    EXPECT_EQ(apply(m, line), kRefused) << line;
    EXPECT_TRUE(same_settings(m.par, before.par)) << line;
  }
}

// The final potential follows only while it equals the initial one. Once FP is set to 100 the two
// differ, so the next IP leaves it alone.
TEST(SetParameter, InitialPotentialCarriesAnEqualFinalPotential) {
  Model m;
  EXPECT_EQ(apply(m, "IP -0.2"), kAccepted);
  EXPECT_EQ(m.par.IP, -200);
  EXPECT_EQ(m.par.FP, -200);
  m.par.FP = 100;
  EXPECT_EQ(apply(m, "IP 0.05"), kAccepted);
  EXPECT_EQ(m.par.IP, 50);
  EXPECT_EQ(m.par.FP, 100);
  EXPECT_EQ(apply(m, "IP pass"), kRefused);
  EXPECT_EQ(m.par.IP, 50);
}

// The segment count follows the vertices: 1 without any, 2 with the first, 3 with both. Passing V1
// also clears V2 and T2. The steps share one Model, so their order matters.
TEST(SetParameter, VerticesKeepTheSegmentCount) {
  Model m;
  EXPECT_EQ(apply(m, "V1 pass"), kAccepted);
  EXPECT_EQ(m.par.segments, 1);
  EXPECT_EQ(m.par.V1, POTENTIAL_PASS);
  EXPECT_EQ(m.par.V2, POTENTIAL_PASS);
  EXPECT_LT(m.par.T2, 0);

  // A vertex delay without a vertex leaves the one-segment scan alone.
  EXPECT_EQ(apply(m, "VD 1"), kAccepted);
  EXPECT_FLOAT_EQ(m.par.VD, 1.0f);
  EXPECT_EQ(m.par.segments, 1);

  // With V1 passed, a second vertex alone would leave a gap, so V1 is filled in 1 mV below it: 500
  // gives 499.
  EXPECT_EQ(apply(m, "V2 0.5"), kAccepted);
  EXPECT_EQ(m.par.V2, 500);
  EXPECT_EQ(m.par.V1, 499);
  EXPECT_EQ(m.par.segments, 3);
  EXPECT_EQ(apply(m, "E2 p"), kAccepted);
  EXPECT_EQ(m.par.segments, 2);
  EXPECT_EQ(m.par.V2, POTENTIAL_PASS);

  EXPECT_EQ(apply(m, "V1 pass"), kAccepted);
  EXPECT_EQ(apply(m, "E1 -0.8"), kAccepted);
  EXPECT_EQ(m.par.V1, -800);
  EXPECT_EQ(m.par.segments, 2);
  EXPECT_EQ(apply(m, "VD p"), kAccepted);
  EXPECT_LT(m.par.VD, 0);
}

// A CA cannot do without its first step, so passing V1 or T1 is refused, whereas passing T2 just
// removes the second step.
TEST(SetParameter, ChronoamperometrySteps) {
  Model m;
  m.par.technique = Technique::CA;
  Model before = m;
  EXPECT_EQ(apply(m, "V1 pass"), kRefused);
  EXPECT_EQ(apply(m, "T1 p"), kRefused);
  EXPECT_TRUE(same_settings(m.par, before.par));

  EXPECT_EQ(apply(m, "T1 1"), kAccepted);
  EXPECT_FLOAT_EQ(m.par.VD, 1.0f);
  EXPECT_EQ(apply(m, "T2 2"), kAccepted);  // E2 passed: placed 1 mV beyond E1
  EXPECT_FLOAT_EQ(m.par.T2, 2.0f);
  EXPECT_EQ(m.par.V2, -999);
  EXPECT_EQ(m.par.segments, 3);
  EXPECT_EQ(apply(m, "T2 pause"), kAccepted);
  EXPECT_LT(m.par.T2, 0);
  EXPECT_EQ(m.par.V2, POTENTIAL_PASS);
  EXPECT_EQ(m.par.segments, 2);

  // E2 in CA gives both acquisition times a value when they have none.
  m.par.VD = TIME_PASS;
  EXPECT_EQ(apply(m, "E2 -0.3"), kAccepted);
  EXPECT_EQ(m.par.V2, -300);
  EXPECT_FLOAT_EQ(m.par.VD, 1.0f);
  EXPECT_FLOAT_EQ(m.par.T2, 1.0f);
  EXPECT_EQ(m.par.segments, 3);

  // T1 on a set-up without its first step creates it, with no second one.
  m.par.segments = 1;
  m.par.V2 = 300;
  m.par.T2 = 2;
  EXPECT_EQ(apply(m, "T1 0.5"), kAccepted);
  EXPECT_EQ(m.par.segments, 2);
  EXPECT_EQ(m.par.V2, POTENTIAL_PASS);
  EXPECT_LT(m.par.T2, 0);

  // In a CA both cycle settings are accepted but stored as 1, whatever was typed.
  EXPECT_EQ(apply(m, "NC 5"), kAccepted);
  EXPECT_EQ(m.par.NC, 1);
  EXPECT_EQ(apply(m, "SC p"), kAccepted);
  EXPECT_EQ(m.par.SC, 1);
}

// In CV a number is taken modulo 5, so 7 gives 2, and "1/4" is read as 1. The SWV, CA and SDC rows
// store 4 whatever is typed, even for the -3 that CV refuses.
TEST(SetParameter, AcquisitionMode) {
  struct Case {
    Technique t;
    const char* line;
    int16_t result;
    int16_t am;
  } cases[] = {
      {Technique::CV, "AM 7", 0, 2},
      {Technique::CV, "AM ramp", 0, 5},
      {Technique::CV, "AM Rx", 0, 5},
      {Technique::CV, "AM all", 0, 0},
      {Technique::CV, "AM 1/4", 0, 1},
      {Technique::CV, "AM 5", 0, 0},
      {Technique::CV, "AM pass", 0, 0},
      {Technique::CV, "AM -0.5", 0, 0},
      {Technique::CV, "AM -3", 1, 3},  // negative: refused, 3 was there before
      {Technique::CV, "AM -7", 1, 3},
      {Technique::SWV, "AM 2", 0, 4},
      {Technique::SWV, "AM r", 0, 4},
      {Technique::SWV, "AM -3", 0, 4},
      {Technique::CA, "AM All", 0, 4},
      {Technique::SDC, "AM p", 0, 4},
      {Technique::CV, "AM Linear", 0, AM_LINEAR},
      {Technique::CV, "AM l", 0, AM_LINEAR},
      {Technique::CV, "AM 6", 0, 1},  // numbers stay modulo 5: Linear is a word
      {Technique::SWV, "AM Linear", 0, 4},
  };
  for (const auto& c : cases) {
    Model m;
    // The technique has to be set before the line is applied, since it decides how the value is
    // read. The mode starts at 3 so that a refused row can show it unchanged.
    m.par.technique = c.t;
    m.par.AM = 3;
    EXPECT_EQ(apply(m, c.line), c.result) << c.line;
    EXPECT_EQ(m.par.AM, c.am) << c.line;
  }
}

// Zero and a pass word both store 0. The starting value of 0.5 is what a refused row must still
// hold.
TEST(SetParameter, AccuracyTargetInPercent) {
  struct Case {
    const char* line;
    int16_t result;
    float ac;
  } cases[] = {
      {"AC 0.1", 0, 0.1f},  {"ac 2", 0, 2.0f},       {"AC 0", 0, 0.0f},
      {"AC pass", 0, 0.0f}, {"AC 0.001", 0, 0.001f}, {"AC 0.0005", 1, 0.5f},  // below what 32-bit currents show
      {"AC -1", 1, 0.5f},   {"AC 1e999", 1, 0.5f},
  };
  for (const auto& c : cases) {
    Model m;
    m.par.AC = 0.5f;
    EXPECT_EQ(apply(m, c.line), c.result) << c.line;
    EXPECT_EQ(m.par.AC, c.ac) << c.line;
  }
}

// The first letter decides, in either case, so "Hanging" counts as h.
TEST(SetParameter, LetterChoices) {
  struct Case {
    const char* line;
    int16_t result;
  } cases[] = {
      {"WE h", 0}, {"WE Hanging", 0}, {"WRK d", 0}, {"WE x", 1},      {"WE pass", 1}, {"AP e", 0},
      {"AP F", 0}, {"AP x", 1},       {"IR r", 0},  {"IR Double", 0}, {"IR n", 0},    {"IR x", 1},
  };
  Model m;
  for (const auto& c : cases) EXPECT_EQ(apply(m, c.line), c.result) << c.line;
  // Each line from here on asks for a different choice from the one in force, so a value left over
  // from the loop cannot satisfy a check.
  apply(m, "WE h");
  EXPECT_EQ(m.par.WE, ElectrodeKind::HMDE);
  apply(m, "we S");
  EXPECT_EQ(m.par.WE, ElectrodeKind::Solid);
  apply(m, "WE D");
  EXPECT_EQ(m.par.WE, ElectrodeKind::DME);
  apply(m, "AP e");
  EXPECT_EQ(m.par.AP, ChemApprox::Exact);
  apply(m, "IR r");
  EXPECT_EQ(m.par.IR, IrMode::ResistanceEntered);
  apply(m, "IR d");
  EXPECT_EQ(m.par.IR, IrMode::DoubleLayer);
}

TEST(SetParameter, CommentKeepsSixtySixCharactersUpToTheLineEnd) {
  Model m;
  // The 60 letters a leave room for six more, so "bcdefg" is kept and "hij" is dropped.
  std::string line = "CO " + std::string(60, 'a') + "bcdefghij\r\n";  // 69 characters
  EXPECT_EQ(apply(m, line.c_str()), kAccepted);
  EXPECT_EQ(std::string(m.par.CO), std::string(60, 'a') + "bcdefg");
  EXPECT_EQ(apply(m, "DE1 pass one\r\nrest"), kAccepted);  // a pass word is kept as text
  EXPECT_STREQ(m.par.CO, "pass one");
}

TEST(SetParameter, SubdivisionsRaisedToTheMinimum) {
  Model m;  // CV, AM 4, SI 2: at least 4 + 4 x 2
  EXPECT_EQ(apply(m, "NI 3"), kAccepted);
  EXPECT_EQ(m.par.NI, 12);
  // 101 is above the minimum of 12 but is still raised, to the next multiple of four.
  EXPECT_EQ(apply(m, "NI 101"), kAccepted);
  EXPECT_EQ(m.par.NI, 104);
  EXPECT_EQ(apply(m, "NI p"), kAccepted);
  EXPECT_EQ(m.par.NI, 12);
}

// RUN and SWV are found in the table and an empty line gives -1, yet all end in the same refusal.
// One Model takes every line, so the single comparison at the end covers them together.
TEST(SetParameter, KeywordsOfOtherReadersAreRefused) {
  Model m;
  Model before = m;
  for (const char* line : {"NP 10", "CV", "SWV", "CA 1", "SDC", "RUN", "CLL IR N", "DAT BINARY", "EXT CV",
                           "DR 01-01-99", "TR 10:00:00", "END", "REF 0.0000 Pass", "", "FLS NORMAL"}) {
    EXPECT_EQ(apply(m, line), kRefused) << line;
  }
  EXPECT_TRUE(same_settings(m.par, before.par));
}

}  // namespace
}  // namespace zan
