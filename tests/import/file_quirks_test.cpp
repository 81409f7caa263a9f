// What real instruments write around their data: a session file's JSON followed by a
// stray byte-order mark, NUL padding or blanks; UTF-16 text without a byte-order mark;
// a last line without its line break. Each file imports exactly as its plain twin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "import/import_curve.h"
#include "import/read_measured.h"
#include "tests/fatal_expect.h"
#include "tests/import/vendor_writer.h"

namespace zan {
namespace {

using namespace import_fixtures;

// A short CV, 0 -> -50 -> 0 mV in 1 mV rows at 0.1 V/s, with a current that differs
// from row to row.
std::vector<Row> short_cv() {
  std::vector<Row> rows;
  int n = 0;
  for (int mv = 0; mv >= -50; --mv, ++n) rows.push_back({mv / 1000.0, -(1e-6 - 3e-5 * mv / 1000.0), 0.01 * n});
  for (int mv = -49; mv <= 0; ++mv, ++n) rows.push_back({mv / 1000.0, -(2e-6 + 1e-5 * mv / 1000.0), 0.01 * n});
  return rows;
}
const Programme kShort{0, -0.05, 0, 0.1, 0.001};

ImportedCurve import_bytes(const std::string& bytes, const std::string& name) {
  return import_curve(parse_measured(bytes, name), {}, ExperimentParameters(), name);
}

void expect_same(const ImportedCurve& got, const ImportedCurve& want) {
  EXPECT_EQ(got.par, want.par);
  EXPECT_EQ(got.iexp, want.iexp);
  EXPECT_EQ(got.epot, want.epot);
  EXPECT_EQ(got.report, want.report);
}

// ASCII text as UTF-16 code units, without a byte-order mark.
std::string utf16(const std::string& text, bool big_endian) {
  std::string out;
  for (char c : text) {
    out.push_back(big_endian ? '\0' : c);
    out.push_back(big_endian ? c : '\0');
  }
  return out;
}

TEST(ImportFileQuirks, WhatFollowsASessionsJsonIsNotPartOfIt) {
  const std::vector<Row> rows = short_cv();
  const std::string plain = write_palmsens(rows, kShort);
  const ImportedCurve want = import_bytes(plain, "s.pssession");
  ASSERT_EQ(want.par.V1, -50);
  const struct {
    const char* what;
    std::string after;  // bytes after the UTF-16 JSON
  } cases[] = {
      {"a byte-order mark", "\xFF\xFE"},
      {"two of them and a line break", std::string("\xFF\xFE\xFF\xFE\r\0\n\0", 8)},
      {"NUL padding", std::string(64, '\0')},
      {"blanks", utf16(" \t\r\n  ", false)},
      {"a mark, then NULs", std::string("\xFF\xFE\0\0\0\0", 6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expect_same(import_bytes(plain + c.after, "s.pssession"), want);
  }
  // Something else after the JSON is still a wrong file, and the message says where.
  const test::Fatal f = test::fatal_of([&] { import_bytes(plain + utf16("x", false), "s.pssession"); });
  ASSERT_TRUE(f.thrown) << "imported";
  EXPECT_EQ(f.message.rfind("Wrong PalmSens session file [s.pssession]: no JSON at character ", 0), 0u)
      << f.message;
}

TEST(ImportFileQuirks, Utf16WithoutAByteOrderMark) {
  const std::vector<Row> rows = short_cv();
  // The session as PSTrace writes it, but without its mark; a CSV in both byte orders.
  const std::string session = write_palmsens(rows, kShort);
  expect_same(import_bytes(session.substr(2), "s.pssession"), import_bytes(session, "s.pssession"));
  std::string csv = write_csv(rows, kShort);
  csv = csv.substr(3);  // its UTF-8 mark
  const ImportedCurve want = import_bytes(csv, "c.csv");
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    expect_same(import_bytes(utf16(csv, big), "c.csv"), want);
  }
}

TEST(ImportFileQuirks, ALastLineWithoutItsLineBreak) {
  const std::vector<Row> rows = short_cv();
  for (const Layout& layout : kLayouts) {
    if (layout.format == DataFormat::PalmSens) continue;  // one JSON object, no lines
    SCOPED_TRACE(layout.name);
    const std::string whole = layout.write(rows, kShort);
    std::string cut = whole;
    while (!cut.empty() && (cut.back() == '\n' || cut.back() == '\r')) cut.pop_back();
    ASSERT_NE(cut.size(), whole.size());
    const ImportedCurve want = import_bytes(whole, layout.name);
    ASSERT_EQ(want.iexp.size(), 101u);
    expect_same(import_bytes(cut, layout.name), want);
  }
}

}  // namespace
}  // namespace zan
