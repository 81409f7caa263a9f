// The mechanism screen: species, redox couples, chemical reactions, the graph scaling
// and the optimisation ranges, with the fit command prompt. Values selected for
// optimisation are shown in light green.
#include <string>

#include "app/app.h"
#include "dialog/prompts.h"
#include "model/model.h"
#include "platform/console.h"
#include "setup/edit_setup.h"
#include "setup/fit_command.h"
#include "setup/screens.h"

namespace zan {

namespace {

// Colour of a value: light green when it is selected for optimisation.
void value_color(Console& con, const OptimizeList& opt, int index, int kind) {
  // A negative find_param result means this item and kind are not in the list. The index is
  // zero-based, one below the number shown on the screen.
  con.text_color(find_param(opt, index, kind) >= 0 ? kLightGreen : kWhite);
}

// Entries follow each other with no line break: 4 + 7 + 9 = 20 columns each while the values fit
// their widths, so four take 80 columns. The caller ends the block.
void draw_species(Console& con, const Model& m) {
  // The second bound holds the loop at MAX_SPECIES even if the count is larger.
  for (int i = 0; i < m.mech.nspecies && i < MAX_SPECIES; ++i) {
    con.text_color(kLightRed);
    con.print("[%2d]", i + 1);
    value_color(con, m.opt, i, PK_C);
    con.print(" %5.2f ", m.conc[i]);
    value_color(con, m.opt, i, PK_D);
    con.print("%8.2e ", m.mech.D[i]);
  }
}

void draw_couples(Console& con, const Model& m) {
  for (int k = 0; k < m.mech.nredox && k < MAX_REDOX; ++k) {
    const RedoxCouple& rc = m.mech.redox[k];
    con.text_color(kLightMagenta);
    con.print("[%2d]", k + 1);
    con.text_color(kWhite);
    con.print("    %2d + ", rc.Ox);
    value_color(con, m.opt, k, PK_N);
    con.print("%1de ", rc.n);
    con.text_color(kWhite);
    con.print("<\xC4\xC4> %2d    ", rc.Red);  // the arrow: two CP437 horizontal lines
    value_color(con, m.opt, k, PK_E);
    // E is held in whole millivolts; the floating divisor keeps the fraction, so -250 shows as
    // -0.250 V.
    con.print("E=%6.3f V      ", rc.E / 1000.0);
    value_color(con, m.opt, k, PK_KE);
    con.print("Ke=%12.5e     ", rc.Ke);
    value_color(con, m.opt, k, PK_A);
    con.print("\xE0=%8.5f\r\n", rc.alpha);  // CP437 alpha
  }
}

void draw_reactions(Console& con, const Model& m) {
  for (int k = 0; k < m.mech.nchem && k < MAX_CHEM; ++k) {
    const ChemicalReaction& r = m.mech.chem[k];
    con.text_color(kLightBlue);
    con.print("[%2d]", k + 1);
    con.text_color(kWhite);
    // The space flag reserves a sign place: 3 takes two columns but 12 takes three, which shifts
    // the rest of the line by one.
    con.print("    % 2d + % 2d <\xC4\xC4> % 2d + % 2d               ", r.a, r.b, r.c, r.d);
    value_color(con, m.opt, k, PK_KF);
    con.print("Kf=%12.5e    ", r.Kf);
    value_color(con, m.opt, k, PK_KB);
    con.print("Kb=%12.5e\r\n", r.Kb);
  }
}

void draw_scaling_and_ranges(Console& con, const Model& m, int fit_starts) {
  con.text_color(kWhite);
  con.put_text("\r\nGraph output is ");
  if (!m.scale.scaled) con.put_text("NOT ");
  con.put_text("scaled (use SF to change; for best-fit only).\r\n\n");
  // Shown only when changed: a fit of one start is the screen as it always was.
  if (fit_starts > 1) con.print("A fit runs from %d starts (use MS to change).\r\n\n", fit_starts);
  for (int k = 0; k < m.ranges.nranges && k < MAX_RANGES; ++k) {
    con.text_color(kLightGreen);
    con.print("Range to Optimize [%2d]:   ", k + 1);
    con.text_color(kWhite);
    con.print("low=%4d   high=%4d\r\n", m.ranges.lo[k], m.ranges.hi[k]);
  }
}

}  // namespace

// Only the title line is placed by coordinates. Everything below it continues from the cursor, so
// the order of these calls is the layout.
void draw_mechanism_screen(App& app, const std::string& name) {
  Console& con = app.con;
  const Model& m = app.model;
  con.clear_screen();
  con.goto_xy(32, 1);
  con.text_color(kCyan);
  con.put_text("/* Mechanism */");
  con.goto_xy(60, 1);
  con.text_color(kYellow);
  con.print("[%s]\r\n\r\n", name.c_str());
  draw_species(con, m);
  con.put_text("\r\n\n");
  draw_couples(con, m);
  con.put_text("\r\n");
  draw_reactions(con, m);
  draw_scaling_and_ranges(con, m, app.fit_starts);
  con.text_color(kWhite);
  con.put_text("\nCOMMAND: [sa|ex|o|r|sf] {kf|kb|e|ke|a|n|d|c} {num} {value}\r\n\xC4\xC4>");
}

// Each pass redraws the whole screen, so an accepted command shows its effect without a message.
// Only SETUP_SAVE and SETUP_EXIT leave the loop.
int16_t mechanism_screen(App& app, std::string& name) {
  Console& con = app.con;
  for (;;) {
    draw_mechanism_screen(app, name);
    std::string line = con.read_line(79);
    int16_t r = fit_command(app, line.c_str());
    // Nothing is written here: the caller gets the result, and through the reference the name,
    // which is asked for only when empty.
    if (r == SETUP_SAVE) {
      if (name.empty()) name = ask_filename(con, EXT_MEC);
      return r;
    }
    if (r == SETUP_EXIT) return r;
    // The selection stays in place; the user is only told that it was made in a simulation mode.
    // Results 0 to 7, 12 and 13 match neither branch and just redraw.
    if (r == SETUP_SELECTED && is_simulation_mode(app.model.mode)) {
      // warn_key waits for a key, without which the next redraw would clear the message at once.
      warn_key(con, "Warning:\a Optimize in non %s", "Best-Fit mode.");
    } else if (r < 0) {
      warn_key(con, "Command Error\a    %s", "...Strike a key...");
    }
  }
}

}  // namespace zan
