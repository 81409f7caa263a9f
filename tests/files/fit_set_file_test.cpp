// Fit-set files and the best-fit file of a set.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/fatal_error.h"
#include "files/curve_file.h"
#include "files/fit_file.h"
#include "files/fit_set_file.h"
#include "tests/fatal_expect.h"
#include "tests/files/temp_dir.h"

namespace zan {
namespace {

using testing_files::read_bytes;
using testing_files::TempDir;

class FitSetFile : public testing::Test {
 protected:
  FitSetFile() {
    // The base: two species, the default CV (1001 points); two curve files of it.
    base->mech.nspecies = 2;
    base->mech.nredox = 1;
    base->conc[0] = 1;
    base->par.NP = count_points_rounding_times(base->par);
    auto curve = std::make_unique<Model>(*base);
    for (int j = 0; j < curve->par.NP; ++j) {
      curve->curves.isim[j] = static_cast<float>(j);
      curve->curves.epot[j] = static_cast<int16_t>(j <= 500 ? -2 * j : -2000 + 2 * j);
    }
    put_curve(*curve, tmp.path("a.sim"));
    put_curve(*curve, tmp.path("b.prn"));
  }

  std::string message_of(const std::string& set_text) {
    const std::string path = tmp.write("s.set", set_text);
    FitSet set;
    return test::fatal_message([&] { get_fit_set(*base, path, set); });
  }

  TempDir tmp;
  std::unique_ptr<Model> base = std::make_unique<Model>();
};

TEST_F(FitSetFile, CurvesTheirPartsAndAnyLineEnd) {
  FitSet set;
  get_fit_set(*base,
              tmp.write("s.set",
                        "a.sim\r\n# a comment\r\n\r\n"
                        "  b.prn ; SR 0.5 ; conc 1 2 ; range 0 10 ; RANGE 20 30  \r\n"),
              set);
  ASSERT_EQ(set.curves.size(), 2u);
  const Model& a = *set.curves[0].model;
  const Model& b = *set.curves[1].model;
  EXPECT_EQ(set.curves[0].file, "a.sim");
  EXPECT_EQ(set.curves[1].file, "b.prn");
  EXPECT_EQ(a.curves.nexp, 1001);
  EXPECT_EQ(a.ranges.nranges, 1);  // the whole curve
  EXPECT_EQ(a.ranges.lo[0], 0);
  EXPECT_EQ(a.ranges.hi[0], 1001);
  EXPECT_EQ(a.par.SR, 0.2);
  EXPECT_EQ(a.conc[0], 1);
  EXPECT_EQ(a.scale.scaled, 1);
  EXPECT_EQ(b.par.SR, 0.5);
  EXPECT_DOUBLE_EQ(b.par.ST, 0.004);  // 2 mV at 0.5 V/s
  EXPECT_EQ(b.conc[0], 2);
  ASSERT_EQ(b.ranges.nranges, 2);
  EXPECT_EQ(b.ranges.lo[1], 20);
  EXPECT_EQ(b.ranges.hi[1], 30);
  EXPECT_EQ(b.curves.iexp[7], 7.0f);
  EXPECT_EQ(b.par.NP, 1001);
}

TEST_F(FitSetFile, LinesThatCannotBeRead) {
  // The file's message with the line, then what was expected there.
  const std::string wrong1 = "Wrong fit-set file [" + tmp.path("s.set") + " line 1]. ";
  const auto part = [&](const std::string& text) {
    return wrong1 +
           "A parameter line, conc N VALUE (a species, 0 mM or more) or range LO HI (within the curve, LO "
           "below HI) was expected, not \"" +
           text + "\".";
  };
  struct Case {
    const char* text;
    std::string message;
  } cases[] = {
      {"a.sim ; range 10 5\n", part("range 10 5")},
      {"a.sim ; range 0 1002\n", part("range 0 1002")},
      {"a.sim ; conc 0 1\n", part("conc 0 1")},
      {"a.sim ; conc 1 -1\n", part("conc 1 -1")},
      {"a.sim ; conc 1\n", part("conc 1")},
      {"a.sim ; SR\n", part("SR")},
      {"a.sim ; CV\n", part("CV")},
      {"a.sim ; RUN\n", part("RUN")},
      {"a.sim ; ; SR 1\n", part("")},
      {"s.fit\n", wrong1 + "A curve file that can be read (.sim, .prn or M270) was expected, not \"s.fit\"."},
      {"; SR 1\n", wrong1 + "A curve file was expected first on the line."},
  };
  for (const Case& c : cases) EXPECT_EQ(message_of(c.text), c.message) << c.text;
  std::string eleven;
  for (int k = 0; k < 11; ++k) eleven += "a.sim\n";
  EXPECT_EQ(message_of(eleven),
            "Wrong fit-set file [" + tmp.path("s.set") + " line 11]. At most 10 curves were expected.");
  EXPECT_EQ(message_of("# nothing\n"), "Wrong fit-set file [" + tmp.path("s.set") +
                                           "]. A line naming a curve file was expected; it holds none.");
  EXPECT_EQ(message_of("a.sim ; SR 1 ; conc 2 0 ; range 0 0\n"), "");
}

TEST_F(FitSetFile, BestFitFileOfASetRoundTripsAndFitsOnlyItsSet) {
  FitSet set;
  get_fit_set(*base, tmp.write("s.set", "a.sim ; range 3 9\nb.prn\n"), set);
  auto m = std::make_unique<Model>(*base);
  m->opt.count = 2;
  m->opt.codes[0] = 1;
  m->opt.codes[1] = 8 + 2;
  m->opt.steps[1] = 0.1;
  m->simplex.best = 2;
  m->simplex.worst = 1;
  m->simplex.vertex[2][1] = 0.45;
  m->simplex.err[2] = 1e-4;
  m->scale.scaled = 1;
  const std::string path = tmp.path("s.fit");
  put_set_fit(*m, set, path);
  const std::string bytes = read_bytes(path);
  ASSERT_EQ(bytes.size(), 24u + kFitStateBytes + 2 + 2 * 44);
  EXPECT_EQ(bytes.substr(0, 24), "/* Best-fitting-set */\r\n");
  // The first curve's record: 1001 points, one range 3..9.
  const std::string first = bytes.substr(24 + kFitStateBytes, 2 + 8);
  EXPECT_EQ(first, std::string("\x02\x00\xE9\x03\x01\x00\x03\x00\x00\x00", 10));
  EXPECT_EQ(bytes.substr(24 + kFitStateBytes + 2 + 24, 2), std::string("\x09\x00", 2));

  // Read back into a fresh model and a set whose ranges were the defaults.
  FitSet again;
  get_fit_set(*base, tmp.write("t.set", "a.sim\nb.prn\n"), again);
  auto back = std::make_unique<Model>(*base);
  get_set_fit(*back, again, path);
  EXPECT_EQ(back->opt.count, 2);
  EXPECT_EQ(back->opt.codes[1], 10);
  EXPECT_EQ(back->simplex.best, 2);
  EXPECT_EQ(back->simplex.vertex[2][1], 0.45);
  EXPECT_EQ(back->simplex.err[2], 1e-4);
  EXPECT_EQ(again.curves[0].model->ranges.lo[0], 3);
  EXPECT_EQ(again.curves[0].model->ranges.hi[0], 9);
  EXPECT_EQ(again.curves[1].model->ranges.hi[0], 1001);

  // Another set, a cut file, a single fit's file, damaged records: refused with where
  // and what was expected there, nothing changed.
  const std::string wrong = "Wrong source fit-file [" + path + "]. ";
  auto refused = [&](FitSet& s, const std::string& file) {
    return test::fatal_message([&] { get_set_fit(*back, s, file); });
  };
  const size_t records = 24 + kFitStateBytes + 2;  // where curve 1's record starts
  FitSet one;
  get_fit_set(*base, tmp.write("u.set", "a.sim\n"), one);
  EXPECT_EQ(refused(one, path),
            wrong + "Byte " + std::to_string(records + 44) + ": the end of the file after 1 curve was expected.");
  auto damaged = [&](size_t at, const std::string& with) {
    std::string b = bytes;
    b.replace(at, with.size(), with);
    tmp.write("s.fit", b);
    return refused(again, path);
  };
  const struct {
    size_t at;
    std::string with, expected;
  } cases[] = {
      {24 + 2, std::string("\x15\x00", 2), "a number of fitted parameters from 0 to 20 was expected"},
      {records - 2, std::string("\x03\x00", 2), "the number of curves of this set, 2, was expected"},
      {records + 44, std::string("\x05\x00", 2), "the point count of curve 2, 1001, was expected"},
      {records + 2, std::string("\x0B\x00", 2), "a number of ranges of curve 1 from 0 to 10 was expected"},
      {records + 24, std::string("\xFF\x7F", 2), "a point of curve 1 from 0 to 1001 was expected"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(damaged(c.at, c.with), wrong + "Byte " + std::to_string(c.at) + ": " + c.expected + ".")
        << c.expected;
  }
  tmp.write("s.fit", bytes.substr(0, bytes.size() - 1));
  EXPECT_EQ(refused(again, path), wrong + "Byte " + std::to_string(bytes.size() - 1) +
                                      ": the file ends; a set of 2 " + "curves takes " +
                                      std::to_string(bytes.size()) + " bytes.");
  put_fit(*m, path);
  EXPECT_EQ(refused(again, path), wrong + "Line 1: the title /* Best-fitting-set */ was expected.");
  // ... and a single fit's reader refuses the set's file.
  tmp.write("s.fit", bytes);
  EXPECT_THROW(get_fit(*back, path), FatalError);
}

}  // namespace
}  // namespace zan
