/*
 * Checks when a simplex counts as converged and how the fit table prints the chosen parameters.
 * Each test fills the option codes and vertex values by hand, with no simulation run. The table
 * tests capture the writer's output as a string and compare it whole or search it for one row.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "fit/simplex.h"

namespace zan {
namespace {

std::string table(const Model& m, int c) {
  char* buf = nullptr;
  size_t size = 0;
  std::FILE* f = open_memstream(&buf, &size);
  write_fit_table(m, c, f);
  // Closing the stream flushes it and makes buf and size final, so the string is built only
  // afterwards; the buffer is malloc'd and the caller must free it.
  std::fclose(f);
  std::string s(buf, size);
  std::free(buf);
  return s;
}

TEST(SimplexConverged, TolerancesByKind) {
  struct Case {
    int kind;
    double a, b;
    bool converged;
  } cases[] = {
      {PK_E, -250, -249, true},
      {PK_E, -250, -248.9, false},
      {PK_N, 1, 2, true},
      {PK_A, 0.5, 0.509, true},
      {PK_A, 0.5, 0.52, false},
      {PK_KE, 1.0, 1.009, true},
      {PK_KE, 1.0, 1.02, false},
      {PK_KF, 2.0, 2.01, true},
      // Vertices that cannot be simulated never count as converged, however close:
      {PK_KF, 0, 0, false},
      {PK_C, -1.0, -1.0, false},
      {PK_A, 1.0, 1.0, false},
      {PK_N, 0.5, 0.5, false},
      {PK_D, 1e-50, 1e-50, false},  // 0 as a 32-bit float
      {PK_E, 40000, 40000, false},  // beyond a 16-bit millivolt
  };
  for (const auto& c : cases) {
    OptimizeList opt;
    Simplex s;
    // One parameter makes a simplex of two vertices, so a and b fill it completely.
    opt.count = 1;
    opt.codes[0] = static_cast<int16_t>(c.kind);
    s.vertex[0][0] = c.a;
    s.vertex[1][0] = c.b;
    EXPECT_EQ(simplex_converged(opt, s), c.converged) << c.kind << " " << c.a << " " << c.b;
  }
}

TEST(WriteFitTable, OnlyRowsWithASelectionAndTheirFields) {
  Model m;
  m.mech.nspecies = 3;
  m.mech.nredox = 1;
  m.mech.nchem = 2;
  m.opt.count = 3;
  // A code is 8 * row + kind with rows from 0: 8 * 1 + PK_KB prints under Kb in row [ 2]. The
  // third species has no selection and gets no row.
  m.opt.codes[0] = 8 * 0 + PK_E;
  m.opt.codes[1] = 8 * 0 + PK_N;
  m.opt.codes[2] = 8 * 1 + PK_KB;
  m.simplex.best = 1;
  // Logged as simulated: E cut to the whole millivolt (-250), n to 1.
  m.simplex.vertex[1][0] = -250.9;
  m.simplex.vertex[1][1] = 1.5;
  m.simplex.vertex[1][2] = 0.25;
  const std::string t = table(m, 7);
  const std::string expect =
      "7       Conc.      Diff.        E     n     Ke       \xE0       Kf         Kb\r\n"
      "---- ---------- ---------- ---------- - ---------- ----- ---------- ----------\r\n"
      "[ 1] " +
      std::string(22, ' ') + "    -0.250 1 " + std::string(28, ' ') +
      "\r\n"
      "[ 2] " +
      std::string(63, ' ') +
      " 2.500e-01 \r\n"
      "\r\n";
  EXPECT_EQ(t, expect);
}

TEST(WriteFitTable, PotentialInVoltsRoundsAsTheQuotient) {
  // -895.5 mV / 1000 prints -0.895; multiplied by 0.001 it would print -0.896.
  Model m;
  m.mech.nredox = 1;
  m.opt.count = 1;
  m.opt.codes[0] = PK_E;
  m.simplex.vertex[0][0] = -895.5;
  // The 22 blanks are the unselected Conc. and Diff. columns, each 10 wide plus a separator.
  EXPECT_NE(table(m, 1).find("[ 1] " + std::string(22, ' ') + "    -0.895 "), std::string::npos) << table(m, 1);
}

}  // namespace
}  // namespace zan
