// Keyboard entry of a mechanism on one text screen. Every count and entry is preset to
// a value that fails its test, so an empty line, a word or a line with too few numbers
// simply asks the same entry again at the same place.
#include "setup/input_mechanism.h"

#include <cmath>
#include <string>

#include "base/scan_fields.h"
#include "files/curve_data.h"
#include "model/model.h"
#include "platform/console.h"
#include "setup/screens.h"

namespace zan {

namespace {

// Every species starts with this diffusion coefficient (cm^2/s); the mechanism
// screen's d command changes it.
constexpr float kDefaultD = 1e-5f;

// Places the prompt at (col, row) on a cleared line and reads the answer.
std::string ask_at(Console& con, int col, int row, const char* prompt) {
  con.goto_xy(col, row);
  con.clear_eol();
  con.put_text(prompt);
  return con.read_line(79);
}

// A count in [lo, hi], asked at (1, row) until it is one.
int16_t ask_count(Console& con, int row, const char* prompt, int16_t preset, int lo, int hi) {
  for (;;) {
    int16_t n = preset;
    std::string line = ask_at(con, 1, row, prompt);
    ScanFields(line.c_str()).integer(n);
    if (n >= lo && n <= hi) return n;
  }
}

void ask_concentrations(Console& con, Model& m) {
  for (int i = 0; i < m.mech.nspecies; ++i) {
    // Five entries share a row, sixteen columns apart.
    char prompt[16];
    std::snprintf(prompt, sizeof prompt, "[%2d] ", i + 1);
    double c;
    do {
      c = -1;
      std::string line = ask_at(con, (i % 5) * 16 + 1, i / 5 + 3, prompt);
      ScanFields(line.c_str()).real(c);
    } while (!(c >= 0));
    m.conc[i] = c;
    m.mech.D[i] = kDefaultD;
  }
}

bool species_number(int16_t s, int nspecies, int lowest) { return s >= lowest && s <= nspecies; }

int16_t ask_couples(Console& con, Model& m, int16_t row) {
  const int ns = m.mech.nspecies;
  for (int k = 0; k < m.mech.nredox; ++k) {
    char prompt[16];
    std::snprintf(prompt, sizeof prompt, "[%2d]: ", k + 1);
    RedoxCouple rc;
    for (;;) {
      rc.Ox = rc.Red = rc.n = 0;
      rc.Ke = rc.alpha = -1;
      float volts = 0;
      std::string line = ask_at(con, 1, row, prompt);
      // E typed in volts: the nearest whole millivolt, as in every file (0.7 V is
      // 700 mV, although 0.7 as a 32-bit float is a little less). A potential the
      // 16-bit field cannot hold is asked again.
      ScanFields(line.c_str()).integer(rc.Ox).integer(rc.Red).integer(rc.n).real(volts).real(rc.Ke).real(rc.alpha);
      if (species_number(rc.Ox, ns, 1) && species_number(rc.Red, ns, 1) && rc.n >= 1 && rc.Ke > 0 &&
          rc.alpha > 0 && rc.alpha < 1 && volts_to_mv(volts, rc.E))
        break;
    }
    m.mech.redox[k] = rc;
    row = next_line(con, row);
  }
  return row;
}

int16_t ask_reactions(Console& con, Model& m, int16_t row) {
  const int ns = m.mech.nspecies;
  for (int k = 0; k < m.mech.nchem; ++k) {
    char prompt[16];
    std::snprintf(prompt, sizeof prompt, "[%2d]: ", k + 1);
    ChemicalReaction r;
    for (;;) {
      r.a = r.b = r.c = r.d = -1;
      r.Kf = r.Kb = -1;
      std::string line = ask_at(con, 1, row, prompt);
      ScanFields(line.c_str()).integer(r.a).integer(r.b).integer(r.c).integer(r.d).real(r.Kf).real(r.Kb);
      if (r.Kf >= 0 && r.Kb >= 0 && species_number(r.a, ns, 0) && species_number(r.b, ns, 0) &&
          species_number(r.c, ns, 0) && species_number(r.d, ns, 0))
        break;
    }
    m.mech.chem[k] = r;
    row = next_line(con, row);
  }
  return row;
}

}  // namespace

int16_t next_line(Console& con, int16_t row) {
  if (row + 1 > 24) {
    con.put_text("\n");  // the screen scrolls up one line; the prompt stays on row 24
    return 24;
  }
  return static_cast<int16_t>(row + 1);
}

void input_mechanism(Console& con, Model& m) {
  con.clear_screen();
  con.goto_xy(22, 1);
  con.text_color(kCyan);
  con.put_text("/* Input Mechanism from keyboard */");
  con.text_color(kWhite);

  m.mech.nspecies = ask_count(con, 2, "How many species ->", 0, 1, MAX_SPECIES);
  con.goto_xy(1, 2);
  con.clear_eol();
  con.print("Enter %d concentrations (mM)", m.mech.nspecies);
  ask_concentrations(con, m);

  int16_t row = static_cast<int16_t>(m.mech.nspecies / 5 + 5);
  m.mech.nredox = ask_count(con, row, "How many redox reactions ->", 0, 1, MAX_REDOX);
  con.goto_xy(1, row);
  con.clear_eol();
  con.print("Enter %d redox as:  ", m.mech.nredox);
  con.text_color(kLightGreen);
  con.put_text("[i]:  [Ox]  [Red]  [n e-]  [E]  [Ke]  [alpha]");
  con.text_color(kWhite);
  ++row;
  row = ask_couples(con, m, row);
  row = next_line(con, row);

  // The mechanism holds MAX_CHEM reactions: a larger count is asked again.
  m.mech.nchem = ask_count(con, row, "How many homogeneous chemical reactions ->", -1, 0, MAX_CHEM);
  if (m.mech.nchem == 0) return;
  con.goto_xy(1, row);
  con.clear_eol();
  con.print("Enter %d reactions (a+b <\xC4\xC4> c+d) as:  ", m.mech.nchem);
  con.text_color(kLightGreen);
  con.put_text("[i]:   [a]  [b]  [c]  [d]  [Kf]  [Kb]");
  con.text_color(kWhite);
  row = next_line(con, row);
  ask_reactions(con, m, row);
}

}  // namespace zan
