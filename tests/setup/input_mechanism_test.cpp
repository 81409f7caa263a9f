#include "setup/input_mechanism.h"

#include "tests/setup/setup_fixture.h"

namespace zan {
namespace {

using InputMechanism = SetupTest;

TEST_F(InputMechanism, AsksEveryEntryAgainUntilItIsValid) {
  for (const char* l : {"0", "21", "two", "2"}) keys.line(l);  // species count
  for (const char* l : {"-1", "", "1.5"}) keys.line(l);        // first concentration
  keys.line("0");                                              // 0 is a concentration
  for (const char* l : {"0", "11", "1"}) keys.line(l);         // couple count
  for (const char* l : {"1 2 1 -0.2 0.01 1",                   // alpha 1
                        "1 2 1 -0.2 0 0.5",                    // Ke 0
                        "1 3 1 -0.2 0.01 0.5",                 // Red 3 with two species
                        "1 2 0 -0.2 0.01 0.5",                 // n 0
                        "1 2 1 -0.2 0.01",                     // too few numbers
                        "1 2 1 -0.2 0.01 0.5"})
    keys.line(l);
  for (const char* l : {"-1", "11", "x", "1"}) keys.line(l);  // reaction count
  for (const char* l : {"0 0 0 3 0 0", "0 0 0 0 -1 0", "0 0 0 0 0 0"}) keys.line(l);
  input_mechanism(con(), model());
  EXPECT_EQ(keys.keys_left(), 0u);

  const Model& m = model();
  ASSERT_EQ(m.mech.nspecies, 2);
  EXPECT_EQ(m.conc[0], 1.5);
  EXPECT_EQ(m.conc[1], 0);
  EXPECT_EQ(m.mech.D[0], 1e-5f);
  EXPECT_EQ(m.mech.D[1], 1e-5f);
  ASSERT_EQ(m.mech.nredox, 1);
  const RedoxCouple& rc = m.mech.redox[0];
  EXPECT_EQ(rc.Ox, 1);
  EXPECT_EQ(rc.Red, 2);
  EXPECT_EQ(rc.n, 1);
  EXPECT_EQ(rc.E, -200);
  EXPECT_EQ(rc.Ke, 0.01);
  EXPECT_EQ(rc.alpha, 0.5);
  ASSERT_EQ(m.mech.nchem, 1);
  const ChemicalReaction& r = m.mech.chem[0];
  EXPECT_EQ(r.a + r.b + r.c + r.d, 0);
  EXPECT_EQ(r.Kf, 0);
  EXPECT_EQ(r.Kb, 0);

  // The screen: each entry where it was asked, the last answer on its row.
  EXPECT_EQ(text(22, 1, 35), "/* Input Mechanism from keyboard */");
  EXPECT_TRUE(attr_run(22, 1, 35, 0x03));
  EXPECT_EQ(row(2), "Enter 2 concentrations (mM)");
  EXPECT_EQ(row(3), "[ 1] 1.5        [ 2] 0");
  EXPECT_EQ(row(5), "Enter 1 redox as:  [i]:  [Ox]  [Red]  [n e-]  [E]  [Ke]  [alpha]");
  EXPECT_TRUE(attr_run(1, 5, 19, 0x0F));
  EXPECT_TRUE(attr_run(20, 5, 45, 0x0A));
  EXPECT_EQ(row(6), "[ 1]: 1 2 1 -0.2 0.01 0.5");
  EXPECT_EQ(row(7), "");  // the blank line after the couples
  EXPECT_EQ(row(8), "Enter 1 reactions (a+b <\xC4\xC4> c+d) as:  [i]:   [a]  [b]  [c]  [d]  [Kf]  [Kb]");
  EXPECT_TRUE(attr_run(39, 8, 37, 0x0A));
  EXPECT_EQ(row(9), "[ 1]: 0 0 0 0 0 0");
}

// A volt typed as 0.7 is 0.69999999 as a 32-bit float: the nearest millivolt is 700,
// not the 699 a truncation gives.
TEST_F(InputMechanism, PotentialIsRoundedToTheNearestMillivolt) {
  struct Case {
    const char* volts;
    int16_t mv;
  } cases[] = {
      {"0.5", 500},  {"0.7", 700},  {"-0.7", -700},  {"-0.2", -200},    {"1e-4", 0},
      {"0.0004", 0}, {"0.0006", 1}, {"-0.0006", -1}, {"32.767", 32767}, {"-32.768", -32768},
  };
  for (const auto& c : cases) {
    keys.line("1");
    keys.line("1");
    keys.line("1");
    keys.line(std::string("1 1 1 ") + c.volts + " 1 0.5");
    keys.line("0");  // no reactions: the entry ends
    input_mechanism(con(), model());
    EXPECT_EQ(model().mech.redox[0].E, c.mv) << c.volts;
    EXPECT_EQ(model().mech.nchem, 0);
  }
  // A potential the millivolt field cannot hold is asked again.
  keys.line("1");
  keys.line("1");
  keys.line("1");
  keys.line("1 1 1 40 1 0.5");
  keys.line("1 1 1 4 1 0.5");
  keys.line("0");
  input_mechanism(con(), model());
  EXPECT_EQ(model().mech.redox[0].E, 4000);
  EXPECT_EQ(keys.keys_left(), 0u);
}

TEST_F(InputMechanism, TwentySpeciesAndTenCouplesScrollAtTheBottomRow) {
  keys.line("20");
  for (int i = 0; i < 20; ++i) keys.line(std::to_string(i));
  keys.line("10");
  for (int k = 0; k < 10; ++k) keys.line("1 2 1 " + std::to_string(k) + " 1 0.5");
  keys.line("10");
  for (int k = 0; k < 10; ++k) {
    if (k == 5) keys.line("1 2 3 21 1 1");  // species 21: asked again on row 24
    keys.line("1 0 2 0 " + std::to_string(k + 1) + " 0");
  }
  input_mechanism(con(), model());
  EXPECT_EQ(keys.keys_left(), 0u);
  EXPECT_EQ(model().mech.nspecies, 20);
  EXPECT_EQ(model().conc[19], 19);
  EXPECT_EQ(model().mech.redox[9].E, 9000);
  EXPECT_EQ(model().mech.nchem, 10);
  EXPECT_EQ(model().mech.chem[9].Kf, 10);

  // Species rows 3 to 6, couples from row 10, the reaction count on row 21 and the
  // reactions from row 22: the third reaction reached row 24, and each later one
  // scrolled the screen by a line, eight lines in all.
  EXPECT_EQ(row(23), "[10]: 1 0 2 0 10 0");
  EXPECT_EQ(row(22), "[ 9]: 1 0 2 0 9 0");
  EXPECT_EQ(row(14), "[ 1]: 1 0 2 0 1 0");
  EXPECT_EQ(text(1, 13, 36), "Enter 10 reactions (a+b <\xC4\xC4> c+d) as");
  EXPECT_EQ(row(11), "[10]: 1 2 1 9 1 0.5");
  EXPECT_EQ(row(2), "[ 1]: 1 2 1 0 1 0.5");
  EXPECT_EQ(row(24), "");
}

TEST_F(InputMechanism, NextLineStopsAtRow24AndScrolls) {
  EXPECT_EQ(next_line(con(), 5), 6);
  EXPECT_EQ(next_line(con(), 23), 24);
  con().goto_xy(1, 1);
  con().put_text("top");
  con().goto_xy(1, 25);
  EXPECT_EQ(next_line(con(), 24), 24);
  EXPECT_EQ(row(1), "");  // "top" scrolled off
}

}  // namespace
}  // namespace zan
