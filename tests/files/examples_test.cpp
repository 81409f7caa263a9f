// The example mechanism files are written by put_mechanism itself: each test builds
// the model in code and compares what put_mechanism writes with examples/<name>.mec.
// With ZAN_WRITE_EXAMPLES=1 in the environment the test (re)writes the examples.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "files/mechanism_file.h"
#include "model/keywords.h"
#include "tests/files/temp_dir.h"
#include "tests/one_couple.h"

namespace zan {
namespace {

struct Example {
  std::string name;
  Model model;
  int16_t analysis_entries = 0;  // appended after the mechanism, as analysis mode does
};

void stamp(Model& m, const char* comment) {
  std::snprintf(m.par.CO, sizeof m.par.CO, "%s", comment);
  std::snprintf(m.par.date, sizeof m.par.date, "12-22-26");
  std::snprintf(m.par.time, sizeof m.par.time, "11:30:00");
}

// A + e- = B, 1 mM of A, both D 1e-5 cm^2/s, E -0.5 V; the default experiment:
// CV from 0 to -1 V and back at 0.2 V/s in 2 mV steps.
Model reversible(double Ke, const char* comment) {
  Model m;
  test::one_couple(m, Ke);
  stamp(m, comment);
  m.par.NP = count_points_rounding_times(m.par);
  return m;
}

// A third species C, absent at the start.
void add_third_species(Model& m) {
  m.mech.nspecies = 3;
  m.conc[2] = 0;
  m.mech.D[2] = 1e-5f;
}

Model follow_up_reaction() {
  Model m = reversible(1e4, "EC: A + e- = B at -0.5 V, then B -> C with Kf 10 1/s");
  add_third_species(m);
  m.mech.nchem = 1;
  m.mech.chem[0] = ChemicalReaction{2, 0, 3, 0, 10, 0};
  return m;
}

Model two_electron_chain() {
  Model m = reversible(1e4, "EE: A + e- = B at -0.4 V, B + e- = C at -0.7 V");
  add_third_species(m);
  m.mech.nredox = 2;
  m.mech.redox[0].E = -400;
  m.mech.redox[1] = RedoxCouple{2, 3, 1, -700, 1e4, 0.5};
  return m;
}

// One forward sweep from 0 to -1 V: 25 Hz, 25 mV pulses on 2 mV steps.
Model square_wave() {
  Model m = reversible(1e4, "SWV of a reversible reduction: 25 Hz, pulse 25 mV, step 2 mV");
  ExperimentParameters& p = m.par;
  p.technique = Technique::SWV;
  p.FR = 25;
  p.ST = 1 / p.FR;
  p.PH = 25;
  p.V1 = POTENTIAL_PASS;
  p.segments = 1;
  p.FP = -1000;
  p.NP = count_points_rounding_times(p);
  return m;
}

// A step from 0 to -1 V held for 1 s, a point every 10 ms: a Cottrell decay.
Model potential_step() {
  Model m = reversible(1e4, "CA: step from 0 to -1 V for 1 s, reversible reduction");
  ExperimentParameters& p = m.par;
  p.technique = Technique::CA;
  p.ST = 0.01;
  p.V1 = -1000;
  p.VD = 1;
  p.NP = count_points_rounding_times(p);
  return m;
}

Model scan_rate_series() {
  Model m = reversible(1e4, "Analysis: the reversible CV at 0.1 to 0.5 V/s");
  AnalysisEntry& e = m.analysis[0];
  e.keyword = 3;  // SR
  e.first = 0.1;
  e.last = 0.5;
  e.step = 0.1;
  return m;
}

std::vector<Example> examples() {
  std::vector<Example> list;
  list.push_back({"revers", reversible(1e4, "Reversible one-electron reduction A + e- = B"), 0});
  list.push_back({"quasi", reversible(0.01, "Quasi-reversible reduction A + e- = B, Ke 0.01 cm/s"), 0});
  list.push_back({"ec", follow_up_reaction(), 0});
  list.push_back({"ee", two_electron_chain(), 0});
  list.push_back({"swv", square_wave(), 0});
  list.push_back({"ca", potential_step(), 0});
  list.push_back({"analys", scan_rate_series(), 1});
  return list;
}

// The Analysis section in the form analysis mode appends it to its report.
void append_analysis(const std::string& path, const Model& m, int16_t count) {
  std::FILE* f = std::fopen(path.c_str(), "ab");
  ASSERT_NE(f, nullptr);
  std::fputs("Analysis\r\n", f);
  for (int i = 0; i < count; ++i) {
    const AnalysisEntry& e = m.analysis[i];
    if (e.keyword <= 6) {
      std::fprintf(f, "%s %g %g %g\r\n", AnalysisKeywords[e.keyword], e.first, e.last, e.step);
    } else {
      std::fprintf(f, "%s %d %g %g %g\r\n", AnalysisKeywords[e.keyword], e.item + 1, e.first, e.last, e.step);
    }
  }
  ASSERT_EQ(std::fclose(f), 0);
}

std::string example_path(const std::string& name) {
  return std::string(ZAN_SOURCE_DIR) + "/examples/" + name + ".mec";
}

TEST(Examples, AreWhatPutMechanismWrites) {
  const char* rewrite = std::getenv("ZAN_WRITE_EXAMPLES");
  const bool write_examples = rewrite != nullptr && std::strcmp(rewrite, "1") == 0;
  testing_files::TempDir tmp;
  ASSERT_TRUE(tmp.ok());
  for (const Example& e : examples()) {
    std::string target = write_examples ? example_path(e.name) : tmp.path(e.name + ".mec");
    put_mechanism(e.model, target);
    if (e.analysis_entries > 0) append_analysis(target, e.model, e.analysis_entries);
    if (!write_examples) {
      EXPECT_EQ(testing_files::read_bytes(target), testing_files::read_bytes(example_path(e.name)))
          << e.name << ": run the tests with ZAN_WRITE_EXAMPLES=1 to rewrite the examples";
    }
  }
}

TEST(Examples, OpenAsMechanismFiles) {
  for (const Example& e : examples()) {
    Model m;
    m.mode = FileKind::Mechanism;
    ASSERT_EQ(get_mechanism(m, example_path(e.name)), e.analysis_entries) << e.name;
    EXPECT_EQ(m.mech.nspecies, e.model.mech.nspecies) << e.name;
    EXPECT_EQ(m.mech.nredox, e.model.mech.nredox) << e.name;
    EXPECT_EQ(m.mech.nchem, e.model.mech.nchem) << e.name;
    EXPECT_EQ(m.par.technique, e.model.par.technique) << e.name;
    EXPECT_EQ(m.par.segments, e.model.par.segments) << e.name;
    EXPECT_EQ(m.par.NP, count_points_rounding_times(m.par)) << e.name;  // the stored count is consistent
    EXPECT_LE(m.par.NP, MAX_POINTS) << e.name;
    if (e.analysis_entries > 0) {
      EXPECT_EQ(m.analysis[0].keyword, 3);
      EXPECT_DOUBLE_EQ(m.analysis[0].first, 0.1);
      EXPECT_DOUBLE_EQ(m.analysis[0].last, 0.5);
      EXPECT_DOUBLE_EQ(m.analysis[0].step, 0.1);
    }
  }
}

}  // namespace
}  // namespace zan
