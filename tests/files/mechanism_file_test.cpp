#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "files/mechanism_file.h"
#include "model/keywords.h"
#include "tests/fatal_expect.h"
#include "tests/files/temp_dir.h"

namespace zan {
namespace {

namespace fs = std::filesystem;

class MechanismFileTest : public ::testing::Test {
 protected:
  // A fatal failure here skips the test body; the constructor could not do that with an ASSERT.
  void SetUp() override { ASSERT_TRUE(tmp_.ok()); }

  std::string path(const std::string& name) const { return tmp_.path(name); }
  std::string write(const std::string& name, const std::string& bytes) const { return tmp_.write(name, bytes); }
  static std::string read(const std::string& p) { return testing_files::read_bytes(p); }

  // Returns the written bytes and leaves the file in place, so a test can read it again by name.
  // Calls without a name overwrite the same out.mec.
  std::string put(const Model& m, const std::string& name = "out.mec") const {
    std::string p = path(name);
    put_mechanism(m, p);
    return read(p);
  }

  // The message of the FatalError that reading the bytes raises, or "" without one.
  std::string read_error(const std::string& bytes, FileKind mode = FileKind::Mechanism) {
    std::string p = write("bad.mec", bytes);
    Model m;
    m.mode = mode;
    return test::fatal_message([&] { get_mechanism(m, p); });
  }

  testing_files::TempDir tmp_;
  // Has to stay below tmp_: members are initialised in the order of their declaration, and this
  // one calls into tmp_.
  const fs::path& dir_ = tmp_.dir();
};

// Three species, one couple, one first-order follow-up reaction B -> C.
void ec_mechanism(Model& m) {
  Mechanism& k = m.mech;
  k.nspecies = 3;
  m.conc[0] = 1;
  m.conc[1] = 0;
  m.conc[2] = 0;
  k.D[0] = 1e-5f;
  k.D[1] = 2e-5f;
  k.D[2] = 1.5e-5f;
  k.nredox = 1;
  // Species are numbered from 1 here, so Ox 1 is the species of conc[0] and D[0]. The fields
  // follow the order of the file line: Ox, Red, electrons, E in mV, Ke, alpha.
  k.redox[0] = RedoxCouple{1, 2, 1, -450, 0.01, 0.5};
  k.nchem = 1;
  // A species number of 0 leaves that place of the reaction empty, which gives 2 -> 3 with Kf = 10
  // and Kb = 0.1.
  k.chem[0] = ChemicalReaction{2, 0, 3, 0, 10, 0.1};
}

Model cv_model() {
  Model m;
  ec_mechanism(m);
  ExperimentParameters& p = m.par;
  std::snprintf(p.date, sizeof p.date, "12-22-26");
  std::snprintf(p.time, sizeof p.time, "11:30:00");
  std::snprintf(p.CO, sizeof p.CO, "CV golden");
  p.CT = 2;
  p.SR = 0.1;
  p.ST = 0.02;
  p.IP = 100;
  p.V1 = -900;
  p.FP = 100;
  p.AM = AM_ALL;
  p.NP = count_points_rounding_times(p);
  return m;
}

Model swv_model() {
  Model m;
  ec_mechanism(m);
  ExperimentParameters& p = m.par;
  p.technique = Technique::SWV;
  p.CP = -200;
  p.ET = 1.5f;
  p.SI = 4;
  p.FR = 25;
  p.ST = 1 / p.FR;
  p.V1 = POTENTIAL_PASS;
  p.segments = 1;
  p.FP = -1000;
  p.PH = 50;
  p.WE = ElectrodeKind::HMDE;
  p.AR = 0.02f;
  p.IR = IrMode::ResistanceEntered;
  p.RU = 2000;
  p.TE = 308.15f;
  p.AP = ChemApprox::Exact;
  p.NP = count_points_rounding_times(p);
  return m;
}

Model ca_model(bool second_step) {
  Model m;
  ec_mechanism(m);
  ExperimentParameters& p = m.par;
  p.technique = Technique::CA;
  std::snprintf(p.CO, sizeof p.CO, "Potential step");
  p.ST = 0.005;
  p.VD = 1;
  if (second_step) {
    p.V2 = 0;
    p.T2 = 0.5f;
    p.segments = 3;
  }
  p.WE = ElectrodeKind::DME;
  p.AR = 0.5f;
  p.IR = IrMode::DoubleLayer;
  p.RU = 500;
  p.DL = 2e-5f;
  p.NP = count_points_rounding_times(p);
  return m;
}

Model sdc_model() {
  Model m;
  ec_mechanism(m);
  ExperimentParameters& p = m.par;
  p.technique = Technique::SDC;
  p.SI = 5;
  p.ST = 0.5;
  p.SR = 0.01;
  p.V1 = -600;
  p.V2 = 200;
  p.VD = 0.5f;
  p.segments = 3;
  p.NC = 2;
  p.SC = 2;
  p.NP = count_points_rounding_times(p);
  return m;
}

// The tail shared by the golden files, since each builder starts from ec_mechanism. Bytes outside
// ASCII are written as escapes, so the encoding of this source cannot change them. A hex escape
// swallows all hex digits that follow it, so the character after one must not be such a digit.
const char kMechanismLines[] =
    "3   /* No. of species. Follow Conc. and Diff. coeff. */\r\n"
    "1 1E-05\r\n"
    "0 2E-05\r\n"
    "0 1.5E-05\r\n"
    "1   /* No. of redox. Follow [Ox] [Red] [e-] [E] [Ke] [\xE0] */\r\n"
    "1 2 1 -450 0.01 0.5\r\n"
    "1   /* No. of reactions. Follow [a] + [b] <\xC4\xC4> [c] + [d] [Kf] [Kb] */\r\n"
    "2 0 3 0 10 0.1\r\n";

TEST_F(MechanismFileTest, GoldenCyclicVoltammetry) {
  EXPECT_EQ(put(cv_model()), std::string("/* Mechanism */\r\n"
                                         "EXT CV\r\n"
                                         "DAT BINARY\r\n"
                                         "FLS NORMAL\r\n"
                                         "DR  12-22-26\r\n"
                                         "TR  11:30:00\r\n"
                                         "PC  I E T\r\n"
                                         "DE1 CV golden\r\n"
                                         "CP  PASS\r\n"
                                         "CT  2\r\n"
                                         "ET  PASS\r\n"
                                         "SI  0.002\r\n"
                                         "SR  0.1\r\n"
                                         "IP  0.100\r\n"
                                         "ST  0.02\r\n"
                                         "V1  -0.900\r\n"
                                         "V2  PASS\r\n"
                                         "VD  PASS\r\n"
                                         "FP  0.100\r\n"
                                         "NC  1\r\n"
                                         "SC  1\r\n"
                                         "AM  All\r\n"
                                         "NP  4004\r\n"
                                         "FR  60.00\r\n"
                                         "PH  0.030\r\n"
                                         "WRK  Solid\r\n"
                                         "AR  0.01\r\n"
                                         "CLL IR  N    /* None */\r\n"
                                         "RU  0\r\n"
                                         "CLL DL 0\r\n"
                                         "CLL TE  25\r\n"
                                         "CLL AP F   /* Fast Chem (Approx. in Boxes) */\r\n"
                                         "REF 0.0000 Pass\r\n"
                                         "END\r\n") +
                                 kMechanismLines);
}

TEST_F(MechanismFileTest, GoldenSquareWave) {
  EXPECT_EQ(put(swv_model()), std::string("/* Mechanism */\r\n"
                                          "EXT SWV\r\n"
                                          "DAT BINARY\r\n"
                                          "FLS NORMAL\r\n"
                                          "DR  \r\n"
                                          "TR  \r\n"
                                          "PC  I E T\r\n"
                                          "DE1 \r\n"
                                          "CP  -0.2\r\n"
                                          "CT  PASS\r\n"
                                          "ET  1.5\r\n"
                                          "SI  0.004\r\n"
                                          "SR  0.2\r\n"
                                          "IP  0.000\r\n"
                                          "ST  0.04\r\n"
                                          "V1  PASS\r\n"
                                          "V2  PASS\r\n"
                                          "VD  PASS\r\n"
                                          "FP  -1.000\r\n"
                                          "NC  1\r\n"
                                          "SC  1\r\n"
                                          "AM  4\r\n"
                                          "NP  503\r\n"
                                          "FR  25.00\r\n"
                                          "PH  0.050\r\n"
                                          "WRK   HMDE\r\n"
                                          "AR  0.02\r\n"
                                          "CLL IR  R    /* Resistance Entered */\r\n"
                                          "RU  2\r\n"
                                          "CLL DL 0\r\n"
                                          "CLL TE  35\r\n"
                                          "CLL AP E    /* Exact Chem. (Approx. in Boxes) */\r\n"
                                          "REF 0.0000 Pass\r\n"
                                          "END\r\n") +
                                  kMechanismLines);
}

TEST_F(MechanismFileTest, GoldenChronoamperometry) {
  EXPECT_EQ(put(ca_model(false)), std::string("/* Mechanism */\r\n"
                                              "EXT CA\r\n"
                                              "DAT BINARY\r\n"
                                              "FLS NORMAL\r\n"
                                              "DR  \r\n"
                                              "TR  \r\n"
                                              "PC  I E T\r\n"
                                              "DE1 Potential step\r\n"
                                              "CP  PASS\r\n"
                                              "CT  PASS\r\n"
                                              "ET  PASS\r\n"
                                              "SI  0.002\r\n"
                                              "SR  0.2\r\n"
                                              "IP  0.000\r\n"
                                              "TP  0.005\r\n"
                                              "E1  -1.000\r\n"
                                              "T1  1\r\n"
                                              "E2  PASS\r\n"
                                              "T2  PASS\r\n"
                                              "FP  0.000\r\n"
                                              "NC  1\r\n"
                                              "SC  1\r\n"
                                              "AM  4\r\n"
                                              "NP  210\r\n"
                                              "FR  60.00\r\n"
                                              "PH  0.030\r\n"
                                              "WRK    DME\r\n"
                                              "AR  0.5   /* AR=MF, Mercury Flow (mg/s) */\r\n"
                                              "CLL IR  D    /* Double Layer */\r\n"
                                              "RU  0.5\r\n"
                                              "CLL DL 20\r\n"
                                              "CLL TE  25\r\n"
                                              "CLL AP F   /* Fast Chem (Approx. in Boxes) */\r\n"
                                              "REF 0.0000 Pass\r\n"
                                              "END\r\n") +
                                      kMechanismLines);
  std::string two_steps = put(ca_model(true));
  EXPECT_NE(two_steps.find("\r\nE2  0.000\r\nT2  0.5\r\nFP  "), std::string::npos) << two_steps;
  EXPECT_NE(two_steps.find("\r\nNP  310\r\n"), std::string::npos);
}

TEST_F(MechanismFileTest, GoldenSampledDc) {
  EXPECT_EQ(put(sdc_model()), std::string("/* Mechanism */\r\n"
                                          "EXT SDC\r\n"
                                          "DAT BINARY\r\n"
                                          "FLS NORMAL\r\n"
                                          "DR  \r\n"
                                          "TR  \r\n"
                                          "PC  I E T\r\n"
                                          "DE1 \r\n"
                                          "CP  PASS\r\n"
                                          "CT  PASS\r\n"
                                          "ET  PASS\r\n"
                                          "SI  0.005\r\n"
                                          "SR  0.01\r\n"
                                          "IP  0.000\r\n"
                                          "ST  0.5\r\n"
                                          "V1  -0.600\r\n"
                                          "V2  0.200\r\n"
                                          "VD  0.5\r\n"
                                          "FP  0.000\r\n"
                                          "NC  2\r\n"
                                          "SC  2\r\n"
                                          "AM  4\r\n"
                                          "NP  321\r\n"
                                          "FR  60.00\r\n"
                                          "PH  0.030\r\n"
                                          "WRK  Solid\r\n"
                                          "AR  0.01\r\n"
                                          "CLL IR  N    /* None */\r\n"
                                          "RU  0\r\n"
                                          "CLL DL 0\r\n"
                                          "CLL TE  25\r\n"
                                          "CLL AP F   /* Fast Chem (Approx. in Boxes) */\r\n"
                                          "REF 0.0000 Pass\r\n"
                                          "END\r\n") +
                                  kMechanismLines);
}

TEST_F(MechanismFileTest, AcquisitionModeLines) {
  struct Case {
    int16_t am;
    const char* line;
  } cases[] = {{0, "\r\nAM  All\r\n"},
               {5, "\r\nAM  Ramp\r\n"},
               {1, "\r\nAM  1\r\n"},
               {3, "\r\nAM  3\r\n"},
               {AM_LINEAR, "\r\nAM  Linear\r\n"}};
  for (const auto& c : cases) {
    Model m = cv_model();
    m.par.AM = c.am;
    EXPECT_NE(put(m).find(c.line), std::string::npos) << c.am;
    Model back;
    get_mechanism(back, path("out.mec"));
    EXPECT_EQ(back.par.AM, c.am);
  }
}

TEST_F(MechanismFileTest, AccuracyTargetIsWrittenOnlyWhenSet) {
  // Without a target the header is that of every earlier file (the golden files
  // above); with one, an "AC" line follows the acquisition mode and reads back.
  Model m = cv_model();
  const std::string plain = put(m);
  EXPECT_EQ(plain.find("\r\nAC "), std::string::npos);
  m.par.AC = 0.05f;
  const std::string set = put(m);
  const size_t line = set.find("\r\nAM  All\r\nAC  0.05\r\nNP ");
  EXPECT_NE(line, std::string::npos);
  EXPECT_EQ(set.size(), plain.size() + std::strlen("AC  0.05\r\n"));
  Model back;
  back.par.AC = 3;
  get_mechanism(back, path("out.mec"));
  EXPECT_EQ(back.par.AC, 0.05f);
  put(cv_model(), "plain.mec");
  get_mechanism(back, path("plain.mec"));
  EXPECT_EQ(back.par.AC, 0.0f);  // a file without the line turns the target off
}

bool same_mechanism(const Model& a, const Model& b) {
  if (a.mech.nspecies != b.mech.nspecies || a.mech.nredox != b.mech.nredox || a.mech.nchem != b.mech.nchem) {
    return false;
  }
  for (int i = 0; i < a.mech.nspecies; ++i) {
    if (a.conc[i] != b.conc[i] || a.mech.D[i] != b.mech.D[i]) return false;
  }
  for (int i = 0; i < a.mech.nredox; ++i) {
    const RedoxCouple &x = a.mech.redox[i], &y = b.mech.redox[i];
    if (x.Ox != y.Ox || x.Red != y.Red || x.n != y.n || x.E != y.E || x.Ke != y.Ke || x.alpha != y.alpha) {
      return false;
    }
  }
  for (int i = 0; i < a.mech.nchem; ++i) {
    const ChemicalReaction &x = a.mech.chem[i], &y = b.mech.chem[i];
    if (x.a != y.a || x.b != y.b || x.c != y.c || x.d != y.d || x.Kf != y.Kf || x.Kb != y.Kb) {
      return false;
    }
  }
  return true;
}

TEST_F(MechanismFileTest, RoundTripRestoresEveryTechnique) {
  struct Case {
    const char* name;
    Model m;
    int16_t segments;
  } cases[] = {
      {"cv", cv_model(), 2},      {"swv", swv_model(), 1}, {"ca1", ca_model(false), 2},
      {"ca2", ca_model(true), 3}, {"sdc", sdc_model(), 3},
  };
  for (auto& c : cases) {
    std::string first = put(c.m, std::string(c.name) + "1.mec");
    // A model in another state than the file's, so the file has to set everything.
    Model back;
    back.par.segments = 3;
    back.par.V2 = 700;
    back.par.T2 = 4;
    back.par.NP = 1;
    back.mode = FileKind::Mechanism;
    EXPECT_EQ(get_mechanism(back, path(std::string(c.name) + "1.mec")), 0) << c.name;
    EXPECT_EQ(put(back, std::string(c.name) + "2.mec"), first) << c.name;
    EXPECT_TRUE(same_mechanism(back, c.m)) << c.name;
    EXPECT_EQ(back.par.technique, c.m.par.technique) << c.name;
    EXPECT_EQ(back.par.segments, c.segments) << c.name;
    EXPECT_EQ(back.par.NP, c.m.par.NP) << c.name;
    EXPECT_EQ(back.par.SI, c.m.par.SI) << c.name;
    EXPECT_DOUBLE_EQ(back.par.ST, c.m.par.ST) << c.name;
    EXPECT_EQ(back.par.IP, c.m.par.IP) << c.name;
    EXPECT_EQ(back.par.V1, c.m.par.V1) << c.name;
    EXPECT_EQ(back.par.V2, c.m.par.V2) << c.name;
    EXPECT_EQ(back.par.FP, c.m.par.FP) << c.name;
    EXPECT_EQ(back.par.WE, c.m.par.WE) << c.name;
    EXPECT_EQ(back.par.IR, c.m.par.IR) << c.name;
    EXPECT_EQ(back.par.AP, c.m.par.AP) << c.name;
    EXPECT_FLOAT_EQ(back.par.TE, c.m.par.TE) << c.name;
    EXPECT_FLOAT_EQ(back.par.RU, c.m.par.RU) << c.name;
    EXPECT_FLOAT_EQ(back.par.DL, c.m.par.DL) << c.name;
    EXPECT_STREQ(back.par.CO, c.m.par.CO) << c.name;
    EXPECT_STREQ(back.par.date, c.m.par.date) << c.name;
  }
}

// A passed potential reads back as POTENTIAL_PASS, a passed time as a negative number. The same
// Model takes all three files on purpose: CT is 2 after the first and has to be negative after the
// second, so PASS must overwrite an older value.
TEST_F(MechanismFileTest, PassValuesReadBackAsPassed) {
  Model cv = cv_model();
  put(cv, "cv.mec");
  Model back;
  get_mechanism(back, path("cv.mec"));
  EXPECT_EQ(back.par.CP, POTENTIAL_PASS);
  EXPECT_LT(back.par.ET, 0);
  EXPECT_EQ(back.par.V2, POTENTIAL_PASS);
  EXPECT_LT(back.par.VD, 0);
  EXPECT_FLOAT_EQ(back.par.CT, 2.0f);

  Model swv = swv_model();
  put(swv, "swv.mec");
  get_mechanism(back, path("swv.mec"));
  EXPECT_EQ(back.par.V1, POTENTIAL_PASS);
  EXPECT_LT(back.par.CT, 0);
  EXPECT_EQ(back.par.CP, -200);

  Model ca = ca_model(false);
  put(ca, "ca.mec");
  get_mechanism(back, path("ca.mec"));
  EXPECT_EQ(back.par.V2, POTENTIAL_PASS);
  EXPECT_LT(back.par.T2, 0);
}

// With V1 passed there is no vertex, so a delay in VD must not be taken for a further segment,
// although the same member is the length of the first step in CA.
TEST_F(MechanismFileTest, OneSegmentScanWithVertexDelayStaysOneSegment) {
  Model m = cv_model();
  m.par.VD = 1;
  m.par.V1 = POTENTIAL_PASS;
  m.par.V2 = POTENTIAL_PASS;
  m.par.segments = 1;
  put(m, "one.mec");
  Model back;
  get_mechanism(back, path("one.mec"));
  EXPECT_EQ(back.par.segments, 1);
  EXPECT_EQ(back.par.V1, POTENTIAL_PASS);
  EXPECT_FLOAT_EQ(back.par.VD, 1.0f);
}

// A header wrapped into a mechanism file with one species and one couple.
std::string mechanism_file(const std::string& header_lines, const std::string& tail = "") {
  return "/* Mechanism */\r\n" + header_lines + "END\r\n" +
         "1   /* species */\r\n1 1e-5\r\n1\r\n1 1 1 0 1 0.5\r\n0\r\n" + tail;
}

TEST_F(MechanismFileTest, HeaderKeysAndValues) {
  Model m;
  get_mechanism(m, write("keys.mec", mechanism_file("ext ca\r\n"
                                                    "si  2.6e-3\r\n"
                                                    "tp  0.02\r\n"
                                                    "ph  0.0244\r\n"
                                                    "np  123\r\n"
                                                    "wrk  hmde\r\n"  // WRK values are upper case only: ignored
                                                    "dr  12-22-2026\r\n"  // eight characters at most
                                                    "TR  9:5\r\n"         // shorter: ends at the line end
                                                    "CLL TE  37\r\n"
                                                    "CLL IR  R\r\n"
                                                    "CLL END\r\n"        // END after CLL does not end the header
                                                    "CLL SI 7\r\n"       // after CLL the screen units apply: mV
                                                    "PN  Model 270\r\n"  // not keywords: skipped
                                                    "XYZ 12\r\n"
                                                    "SR  0\r\n"  // refused values are skipped
                                                    "\r\n")));
  EXPECT_EQ(m.par.technique, Technique::CA);
  EXPECT_EQ(m.par.SI, 7);
  EXPECT_DOUBLE_EQ(m.par.ST, 0.02);
  EXPECT_EQ(m.par.PH, 24);
  EXPECT_EQ(m.par.NP, 123);
  EXPECT_EQ(m.par.WE, ElectrodeKind::Solid);
  EXPECT_STREQ(m.par.date, "12-22-20");
  EXPECT_STREQ(m.par.time, "9:5");
  EXPECT_FLOAT_EQ(m.par.TE, 310.15f);
  EXPECT_EQ(m.par.IR, IrMode::ResistanceEntered);
  EXPECT_DOUBLE_EQ(m.par.SR, 0.2);

  get_mechanism(m, write("keys2.mec", mechanism_file("WRK  H\r\nSI  2.4e-3\r\n")));
  EXPECT_EQ(m.par.WE, ElectrodeKind::HMDE);
  EXPECT_EQ(m.par.SI, 2);
}

TEST_F(MechanismFileTest, LongLinesAreReadAsSeveralLines) {
  // 79 characters make one line; the SI key after them is a line of its own.
  std::string comment = "DE1 " + std::string(75, 'x') + "SI  0.005\r\n";
  Model m;
  get_mechanism(m, write("long.mec", mechanism_file(comment)));
  // The comment field keeps 66 of the 75 characters, and the rest is dropped.
  EXPECT_EQ(std::string(m.par.CO), std::string(66, 'x'));
  EXPECT_EQ(m.par.SI, 5);
}

TEST_F(MechanismFileTest, HeaderResultAndStreamPosition) {
  struct Case {
    const char* header;
    char dat;
  } cases[] = {
      {"DAT BINARY\r\nEND\r\n\x1A", 'B'},
      {"dat ascii\r\nEND\r\n\x1A", 'A'},
      {"EXT SWV\r\nEND\r\n\x1A", 0},
  };
  for (const auto& c : cases) {
    std::string p = write("h.sim", c.header);
    std::FILE* f = std::fopen(p.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    Model m;
    int16_t target = 0;
    EXPECT_EQ(get_header(f, m, target, p), c.dat) << c.header;
    EXPECT_EQ(std::fgetc(f), 0x1A) << c.header;
    std::fclose(f);
  }
}

TEST_F(MechanismFileTest, HeaderErrorsNameTheCallersFile) {
  std::string p = write("x.dat", "EXT CV\r\nSI 0.002\r\n");
  std::FILE* f = std::fopen(p.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  Model m;
  EXPECT_FATAL(
      get_header(f, m, m.curves.nexp, p, "Wrong M270 file [%s].", 0),  // no title line before it
      "Wrong M270 file [" + p + "]. Line 3: the header's END line was expected; the file ends before it.");
  std::fclose(f);
}

TEST_F(MechanismFileTest, AnalysisSection) {
  std::string p = write("an.mec",
                        "/* Mechanism */\r\nEND\r\n"
                        "1\r\n1 1e-5\r\n"
                        "2\r\n1 1 1 0 1 0.5\r\n1 1 1 -300 1 0.5\r\n"
                        "0\r\n"
                        "Analysis\r\nE 2 -100 100 50\r\nsr 0.1 0.5 0.1\r\nfoo 1 2 3\r\nST 1 2 3\r\n");
  Model m;
  m.mode = FileKind::Mechanism;
  ASSERT_EQ(get_mechanism(m, p), 2);
  EXPECT_EQ(m.analysis[0].keyword, 7);
  EXPECT_EQ(m.analysis[0].item, 1);
  EXPECT_EQ(m.analysis[0].first, -100);
  EXPECT_EQ(m.analysis[0].last, 100);
  EXPECT_EQ(m.analysis[0].step, 50);
  EXPECT_EQ(m.analysis[1].keyword, 3);
  EXPECT_DOUBLE_EQ(m.analysis[1].first, 0.1);
  EXPECT_DOUBLE_EQ(m.analysis[1].last, 0.5);
  EXPECT_DOUBLE_EQ(m.analysis[1].step, 0.1);
  EXPECT_EQ(m.analysis[2].keyword, 0);  // the line after the stop was not read

  // As the companion of experimental data the section is not read.
  Model companion;
  companion.mode = FileKind::M270;
  EXPECT_EQ(get_mechanism(companion, p), 0);
  EXPECT_EQ(companion.analysis[0].keyword, 0);
  EXPECT_EQ(companion.mech.nredox, 2);

  struct Case {
    const char* tail;
    int16_t count;
  } cases[] = {
      {"Analysis\r\n\r\nSR 1 2 3\r\n", 0},  // an empty line ends it
      {"analysis\r\nSR 1 2 3\r\n", 0},      // the title is case-sensitive
      {"Analysis extra\r\nTE 298 310 1\r\nD 1 1e-5 2e-5 1e-6", 2},
      {"", 0},
  };
  for (const auto& c : cases) {
    Model k;
    k.mode = FileKind::Mechanism;
    EXPECT_EQ(get_mechanism(k, write("t.mec", mechanism_file("", c.tail))), c.count) << c.tail;
  }
}

TEST_F(MechanismFileTest, BadFilesAreRefused) {
  const std::string wrong = "Wrong mechanism file [" + path("bad.mec") + "].";
  // The file's message, then the line and what was expected on it.
  const auto at = [&](int line, const std::string& expected) {
    return wrong + " Line " + std::to_string(line) + ": " + expected + ".";
  };
  const auto technique = [&](const std::string& text) {
    return "Technique unknown:\n\r" + text + "\r\n[" + path("bad.mec") +
           "] line 2: EXT CV, SWV, CA or SDC was expected.\r\n";
  };
  const std::string title = "the title /* Mechanism */ was expected";
  const std::string si = "SI, the scan increment in volts, from 0.001 to 32.767, was expected";
  const std::string species = "the number of species, 1 to 20, was expected";
  const std::string couples = "the number of couples, 1 to 10, was expected";
  const std::string reactions = "the number of reactions, 0 to 10, was expected";
  const std::string ox_red = "couple 1's Ox and Red, species from 1 to 1, were expected";
  const std::string abcd = "reaction 1's a, b, c and d, species from 0 (none) to 1, were expected";
  std::string many_entries = "Analysis\r\n";
  for (int i = 0; i < 19; ++i) many_entries += "SR 0.1 0.2 0.1\r\n";
  std::string eighteen = "Analysis\r\n";
  for (int i = 0; i < 18; ++i) eighteen += "SR 0.1 0.2 0.1\r\n";
  std::string valid = mechanism_file("");
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"empty", "", at(1, title)},
      {"binary",
       std::string("\x7f"
                   "ELF\0\1\2\3\xff\xfe",
                   10) +
           std::string(300, '\0'),
       at(1, title)},
      {"title", "/* Mechanizm */\r\nEND\r\n", at(1, title)},
      {"title case", "/* mechanism */\r\nEND\r\n", at(1, title)},
      {"short title", "/* Mechanism", at(1, title)},
      {"no END", "/* Mechanism */\r\nEXT CV\r\nSI  0.002\r\n",
       at(4, "the header's END line was expected; the file ends before it")},
      {"technique", "/* Mechanism */\r\nEXT XYZ 1\r\nEND\r\n", technique("XYZ 1")},
      {"no technique", "/* Mechanism */\r\nEXT\r\nEND\r\n", technique("")},
      {"SI 0", mechanism_file("SI  0.0004\r\n"), at(2, si)},
      {"SI pass", mechanism_file("SI  PASS\r\n"), at(2, si)},
      {"SI negative", mechanism_file("SI  -0.002\r\n"), at(2, si)},
      {"NP beyond 16 bits", mechanism_file("NP  99999\r\n"),
       at(2, "NP, a point count from 1 to 4000, was expected")},
      {"ST infinite", mechanism_file("ST  1e999\r\n"), at(2, "a step time in seconds (ST or TP) was expected")},
      {"21 species", "/* Mechanism */\r\nEND\r\n21\r\n", at(3, species)},
      {"0 species", "/* Mechanism */\r\nEND\r\n0\r\n1\r\n", at(3, species)},
      {"negative species", "/* Mechanism */\r\nEND\r\n-1\r\n", at(3, species)},
      {"no count", "/* Mechanism */\r\nEND\r\nabc\r\n", at(3, species)},
      {"species cut short", "/* Mechanism */\r\nEND\r\n3\r\n1 1e-5\r\n",
       at(5, "the line of species 2 of 3 was expected; the file ends before it")},
      {"no couple count", "/* Mechanism */\r\nEND\r\n1\r\n1 1e-5\r\n",
       at(5, "the number of couples, 1 to 10, was expected; the file ends before it")},
      {"11 couples", "/* Mechanism */\r\nEND\r\n1\r\n1 1e-5\r\n11\r\n", at(5, couples)},
      {"0 couples", "/* Mechanism */\r\nEND\r\n1\r\n1 1e-5\r\n0\r\n0\r\n", at(5, couples)},
      {"Ox beyond", "/* Mechanism */\r\nEND\r\n1\r\n1 1e-5\r\n1\r\n2 1 1 0 1 0.5\r\n0\r\n", at(6, ox_red)},
      {"Red 0", "/* Mechanism */\r\nEND\r\n1\r\n1 1e-5\r\n1\r\n1 0 1 0 1 0.5\r\n0\r\n", at(6, ox_red)},
      {"couple unfilled", "/* Mechanism */\r\nEND\r\n1\r\n1 1e-5\r\n1\r\n1\r\n0\r\n", at(6, ox_red)},
      {"E beyond 16 bits", "/* Mechanism */\r\nEND\r\n1\r\n1 1e-5\r\n1\r\n1 1 1 40000 1 0.5\r\n0\r\n",
       at(6, "whole numbers from -32768 to 32767 were expected (species, electrons, E in mV)")},
      {"11 reactions", valid.substr(0, valid.size() - 3) + "11\r\n", at(7, reactions)},
      {"negative reactions", valid.substr(0, valid.size() - 3) + "-1\r\n", at(7, reactions)},
      {"reactions cut short", valid.substr(0, valid.size() - 3) + "1\r\n",
       at(8, "the line of reaction 1 of 1 was expected; the file ends before it")},
      {"reaction species", valid.substr(0, valid.size() - 3) + "1\r\n1 0 2 0 1 1\r\n", at(8, abcd)},
      {"reaction negative", valid.substr(0, valid.size() - 3) + "1\r\n1 -1 1 0 1 1\r\n", at(8, abcd)},
      // A line longer than the reader's 79 characters is one line in the count.
      {"long comment line", "/* Mechanism */\r\nDE1 " + std::string(200, 'x') + "\r\nEND\r\n21\r\n",
       at(4, species)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_error(c.bytes), c.message) << c.what;
  }
  EXPECT_EQ(read_error(mechanism_file("", eighteen)), "");
  // The companion of experimental data does not read the section, so nothing in it
  // can be wrong.
  EXPECT_EQ(read_error(mechanism_file("", many_entries), FileKind::Fit), "");

  Model m;
  for (const std::string& p : {path("missing.mec"), dir_.string()}) {
    EXPECT_FATAL(get_mechanism(m, p), "Unable to read mechanism file [" + p + "].");
  }
}

// The section starts on line 8 of these files; a refused line is named by its number
// and keyword, with the reason.
TEST_F(MechanismFileTest, BadAnalysisLinesNameTheirLineAndKeyword) {
  const std::string at = " [" + path("bad.mec") + "]: ";
  std::string many_entries = "Analysis\r\n";
  for (int i = 0; i < 19; ++i) many_entries += "SR 0.1 0.2 0.1\r\n";
  struct Case {
    const char* tail;
    std::string message;
  } cases[] = {
      {"Analysis\r\nE 2 -100 100 50\r\n", "line 9 (E)" + at + "there is no couple 2"},
      {"Analysis\r\nSR 0.1 0.5 0.1\r\nKf 1 1 10 1\r\n", "line 10 (Kf)" + at + "there is no reaction 1"},
      {"Analysis\r\nC 0 1 2 1\r\n", "line 9 (C)" + at + "there is no species 0"},
      {"Analysis\r\nD 99999999999 1 2 1\r\n", "line 9 (D)" + at + "there is no species 99999999999"},
      {"Analysis\r\nKe\r\n", "line 9 (Ke)" + at + "the item number is missing"},
      {many_entries.c_str(), "line 27 (SR)" + at + "more than 18 entries"},
      // Series that would never end, or cannot be run at all.
      {"Analysis\r\nSR 0.1 0.5\r\n", "line 9 (SR)" + at + "first, last and step are needed"},
      {"Analysis\r\nSR 0.1\r\n", "line 9 (SR)" + at + "first, last and step are needed"},
      {"Analysis\r\nsr 0.1 0.5 0\r\n", "line 9 (SR)" + at + "a step of 0 never reaches the last value"},
      {"Analysis\r\nE 1 0 0 0\r\n", "line 9 (E)" + at + "a step of 0 never reaches the last value"},
      {"Analysis\r\nTE 298 310 -1\r\n", "line 9 (TE)" + at + "a negative step never reaches the last value"},
      {"Analysis\r\nSR 0.5 0.1 -0.5\r\n", "line 9 (SR)" + at + "a negative step never reaches the last value"},
      {"Analysis\r\nC 1 1 2 1e-17\r\n", "line 9 (C)" + at + "the step is too small to change the value"},
      {"Analysis\r\nSR 0.1 1e999 0.1\r\n", "line 9 (SR)" + at + "first, last and step must be numbers"},
      {"Analysis\r\nSR -1e999 0.5 0.1\r\n", "line 9 (SR)" + at + "first, last and step must be numbers"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_error(mechanism_file("", c.tail)), "Wrong Analysis " + c.message + ".") << c.tail;
  }
  // Series that end: an increasing one, and from a first value above the last one
  // value whatever the step (the value passes last at the first addition).
  for (const char* tail :
       {"Analysis\r\nSR 0.1 0.5 0.1\r\n", "Analysis\r\nSR 0.5 0.1 0.1\r\n", "Analysis\r\nSR 0.5 0.1 -0.1\r\n"}) {
    EXPECT_EQ(read_error(mechanism_file("", tail)), "") << tail;
  }
}

TEST_F(MechanismFileTest, UnwritableTargetIsReportedAndNothingLeftBehind) {
  Model m = cv_model();
  fs::create_directory(path("sub"));
  // One target lacks its parent directory, the other is itself a directory, which must survive the
  // attempt.
  for (const std::string& p : {path("nodir/x.mec"), path("sub")}) {
    try {
      put_mechanism(m, p);
      ADD_FAILURE() << p;
    } catch (const FatalError& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write [" + p + "].");
    }
  }
  EXPECT_TRUE(fs::is_directory(path("sub")));
  int entries = 0;
  // The comparison adds 1 for each entry other than sub.
  for (const auto& e : fs::directory_iterator(dir_)) entries += e.path().filename() != "sub";
  EXPECT_EQ(entries, 0);  // no temporary file survives
}

// Random, truncated and mutated files: the reader either loads them or refuses them
// through fatal_error, never anything else.
TEST_F(MechanismFileTest, ArbitraryBytesNeverCrashTheReader) {
  Model source = cv_model();
  std::string valid = put(source, "valid.mec") + "Analysis\r\nE 1 -100 100 50\r\nKf 1 1 2 1\r\n";
  // A fixed seed, and plain remainders in place of a library distribution, give the same inputs on
  // every platform, so a failure can be repeated.
  std::mt19937 rng(20260101);
  std::vector<std::string> inputs;
  for (size_t n = 0; n < valid.size(); n += 3) inputs.push_back(valid.substr(0, n));
  for (int i = 0; i < 200; ++i) {
    std::string s = valid;
    int flips = 1 + static_cast<int>(rng() % 8);
    for (int k = 0; k < flips; ++k) s[rng() % s.size()] = static_cast<char>(rng() % 256);
    inputs.push_back(s);
  }
  for (int i = 0; i < 100; ++i) {
    // A correct title lets the random bytes get past the first check and into the header.
    std::string s = "/* Mechanism */\r\n";
    size_t len = rng() % 400;
    for (size_t k = 0; k < len; ++k) s.push_back(static_cast<char>(rng() % 256));
    inputs.push_back(s);
  }
  int loaded = 0, refused = 0;
  for (const std::string& bytes : inputs) {
    std::string p = write("fuzz.mec", bytes);
    Model m;
    m.mode = FileKind::Mechanism;
    try {
      int16_t n = get_mechanism(m, p);
      // What a loaded file guarantees to later code: counts within their arrays, at least one
      // species and a step of at least 1 mV. An exception other than FatalError is not caught
      // below and fails the test.
      ASSERT_GE(n, 0);
      ASSERT_LE(n, MAX_ANALYSIS);
      ASSERT_GE(m.mech.nspecies, 1);
      ASSERT_LE(m.mech.nspecies, MAX_SPECIES);
      ASSERT_LE(m.mech.nredox, MAX_REDOX);
      ASSERT_LE(m.mech.nchem, MAX_CHEM);
      ASSERT_GE(m.par.SI, 1);
      ++loaded;
    } catch (const FatalError&) {
      ++refused;
    }
  }
  // Both outcomes have to occur, or the inputs would exercise only one path of the reader.
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace zan
