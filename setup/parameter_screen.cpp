// The parameter screen: the experiment settings of the current technique in screen
// units (potentials in V, ST in ms, DL in uF, RU in ohm, TE in degrees C), and the
// parameter command line. Typed lines go through the same parser as the file headers.
#include <string>

#include "app/app.h"
#include "base/constants.h"
#include "dialog/prompts.h"
#include "engine/run_checks.h"
#include "engine/run_rate.h"
#include "model/calc_ni.h"
#include "model/keywords.h"
#include "model/model.h"
#include "platform/console.h"
#include "setup/edit_setup.h"
#include "setup/screens.h"

namespace zan {

namespace {

bool potential_passed(int16_t mv) { return mv == POTENTIAL_PASS; }
bool time_passed(double s) { return s < 0; }

// "  pass" or the potential in volts.
void put_potential(Console& con, int16_t mv) {
  if (potential_passed(mv)) {
    con.put_text("  pass");
  } else {
    con.print("%6.3f (V)", mv / 1000.0);
  }
}

// "  pass" or the time in seconds in the given format.
void put_time(Console& con, double s, const char* format) {
  if (time_passed(s)) {
    con.put_text("  pass");
  } else {
    con.print(format, s);
  }
}

void at(Console& con, int col, int row) { con.goto_xy(col, row); }

void draw_title(Console& con, Technique t) {
  con.text_color(kCyan);
  switch (t) {
    case Technique::SWV:
      at(con, 25, 1);
      con.put_text("/* Square Wave Voltammetry */");
      break;
    case Technique::CA:
      at(con, 28, 1);
      con.put_text("/* ChronoAmperometry */");
      break;
    case Technique::SDC:
      at(con, 25, 1);
      con.put_text("/* Sampled DC Polarography */");
      break;
    default:
      at(con, 28, 1);
      con.put_text("/* Cyclic Voltammetry */");
      break;
  }
  con.text_color(kWhite);
}

void draw_conditioning(Console& con, const ExperimentParameters& p) {
  at(con, 1, 3);
  con.print("CO  Comment: %s", p.CO);
  at(con, 1, 5);
  con.put_text("CP  Condition Potential  ");
  put_potential(con, p.CP);
  con.put_text("\r\nCT  Condition Time       ");
  put_time(con, p.CT, "%6.1f (s)");
  con.put_text("\r\nET  Equilibration Time   ");
  put_time(con, p.ET, "%6.1f (s)");
  at(con, 40, 5);
  con.print("IP  Initial Potential    %6.3f (V)", p.IP / 1000.0);
}

// Below 0.1 V/s the scan rate reads better in mV/s.
void draw_scan_rate(Console& con, const ExperimentParameters& p) {
  if (p.SR < 0.1) {
    con.print("SR  Scan Rate        %10.3f (mV/s)", p.SR * 1000);
  } else {
    con.print("SR  Scan Rate        %10.3f (V/s)", p.SR);
  }
}

void draw_scan_block(Console& con, const ExperimentParameters& p) {
  at(con, 40, 6);
  con.put_text("V1  Vertex 1 Potential   ");
  put_potential(con, p.V1);
  at(con, 40, 7);
  con.put_text("V2  Vertex 2 Potential   ");
  put_potential(con, p.V2);
  at(con, 40, 8);
  con.put_text("VD  Vertex Delay         ");
  put_time(con, p.VD, "%6.1f (s)");
  at(con, 40, 9);
  con.print("FP  Final Potential      %6.3f (V)", p.FP / 1000.0);
  at(con, 40, 11);
  con.print("NC  Number of Cycle      %6d", p.NC);
  at(con, 40, 12);
  con.print("SC  Store Cycle          %6d", p.SC);
  at(con, 1, 10);
  con.print("SI  Scan Increment       %6d (mV)", p.SI);
  at(con, 1, 11);
  con.print("ST  Step Time        %10.3f (ms)", p.ST * 1000);
}

// The CA steps live in the vertex fields: E1 = V1, T1 = VD, E2 = V2.
void draw_steps(Console& con, const ExperimentParameters& p) {
  at(con, 40, 6);
  con.print("E1  First Potential      %6.3f (V)", p.V1 / 1000.0);
  at(con, 40, 7);
  con.print("T1  First Acq. Time      %6.3f (s)", p.VD);
  at(con, 40, 8);
  con.put_text("E2  Second Potential     ");
  put_potential(con, p.V2);
  at(con, 40, 9);
  con.put_text("T2  Second Acq. Time     ");
  put_time(con, p.T2, "%6.3f (s)");
  at(con, 1, 11);
  con.print("TP  Time per Point      %7.3f (ms)", p.ST * 1000);
}

// The programme of the technique.
void draw_programme(Console& con, const ExperimentParameters& p) {
  at(con, 1, 9);
  switch (p.technique) {
    case Technique::CV:
      draw_scan_rate(con, p);
      at(con, 1, 12);
      con.put_text("AM  Acquisition Mode     ");
      if (p.AM == AM_ALL) {
        con.put_text("   All");
      } else if (p.AM == AM_RAMP) {
        con.put_text("  Ramp");
      } else if (p.AM == AM_LINEAR) {
        con.put_text("Linear");
      } else {
        con.print("   %1d/4", p.AM);
      }
      draw_scan_block(con, p);
      break;
    case Technique::SWV:
      con.print("FR  Frequency        %10.1f (Hz)", p.FR);
      at(con, 1, 12);
      con.print("PH  Pulse Height         %6d (mV)", p.PH);
      draw_scan_block(con, p);
      break;
    case Technique::SDC:
      draw_scan_rate(con, p);
      draw_scan_block(con, p);
      break;
    case Technique::CA: draw_steps(con, p); break;
  }
}

void draw_counts(Console& con, ExperimentParameters& p) {
  at(con, 1, 14);
  con.print("NI  SI/ST Subdivisions   %6d", p.NI);
  at(con, 1, 13);
  con.text_background(kLightGrey);
  con.text_color(kBlack);
  con.print("NP  No of Point (Calc.)  %6d", p.NP);
  con.text_background(kBlack);
  con.text_color(kWhite);
}

void draw_electrode(Console& con, const ExperimentParameters& p) {
  const int we = static_cast<int>(p.WE);
  at(con, 1, 15);
  con.print("WE  Working Electrode     %5s", ElectrodeNames[we >= 0 && we < 3 ? we : 0]);
  con.put_text("\r\nAP  Approx. Chem.         ");
  con.put_text(p.AP == ChemApprox::Fast ? " Fast" : "Exact");
  if (p.WE == ElectrodeKind::DME) {
    con.print("\r\nMF  Mercury Flow         %6.4f (mg/s)", p.AR);
  } else {
    con.print("\r\nAR  Electrode Area       %6.4f (cm2)", p.AR);
  }
}

void draw_ohmic_drop(Console& con, const ExperimentParameters& p) {
  at(con, 40, 13);
  con.put_text("IR  IR mode                ");
  switch (p.IR) {
    case IrMode::ResistanceEntered: con.put_text("  RU"); break;
    case IrMode::DoubleLayer: con.put_text("  DL"); break;
    default: con.put_text("None"); break;
  }
  if (p.IR == IrMode::DoubleLayer) {
    at(con, 40, 15);
    con.print("DL  Double Layer C.  %10.3f (uF)", p.DL * 1000000.0);
  }
  if (p.IR != IrMode::None) {
    at(con, 40, 14);
    con.print("RU  Uncomp. Res.        %7.0f (\xEA)", p.RU / 1000.0);  // CP437 omega
  }
  at(con, 40, 17);
  con.print("TE  Temperature          %6.1f (C)", p.TE - CELSIUS_ZERO_K);
}

// The accuracy target, shown once set (AC 0 turns it off again).
void draw_accuracy(Console& con, const ExperimentParameters& p) {
  if (!(p.AC > 0)) return;
  at(con, 40, 16);
  con.print("AC  Accuracy Target      %6.3g (%%)", p.AC);
}

// The technique commands stand in the keyword list in the order of Technique.
static_assert(KW_SWV - KW_CV == static_cast<int>(Technique::SWV) &&
              KW_CA - KW_CV == static_cast<int>(Technique::CA) &&
              KW_SDC - KW_CV == static_cast<int>(Technique::SDC));

// Runs one command line; true when it was RUN (whatever the point count).
bool run_command(App& app, const std::string& line, int16_t& keyword) {
  Model& m = app.model;
  ExperimentParameters& p = m.par;
  const char* cursor = line.c_str();
  keyword = match_keyword(cursor, ParameterKeywords);
  switch (keyword) {
    case KW_RUN: return true;
    case KW_NP: warn_key(app.con, "You can't modify %3s parameter\a.", "NP"); break;
    case KW_CV:
    case KW_SWV:
    case KW_CA:
    case KW_SDC: select_technique(p, static_cast<Technique>(keyword - KW_CV)); break;
    default:
      if (set_parameter(m, cursor, keyword) != kAccepted)
        warn_key(app.con, "Command Error\a    %s", "...Strike a key...");
      break;
  }
  return false;
}

// Runs beyond kLongRun seconds of this machine are announced; at a terminal the user
// may decline (false: stay on the screen). A script is told and goes on. Only a run
// that could be that long pays for measuring the machine's rate.
constexpr double kLongRun = 10;

bool start_long_run(App& app) {
  const double seconds = estimated_seconds_beyond(kLongRun, app.model.mech, app.model.conc, app.model.par);
  if (!(seconds > kLongRun)) return true;
  if (!app.con.interactive()) {
    app.con.print("This run takes about %.0f s.\r\n", seconds);
    return true;
  }
  app.con.print("This run takes about %.0f s; Esc stops it.\r\n", seconds);
  return ask_letter(app.con, "Do you want to start it", "YN") == 'Y';
}

}  // namespace

void select_technique(ExperimentParameters& p, Technique t) {
  p.technique = t;
  switch (t) {
    case Technique::CV: break;
    case Technique::SWV:
    case Technique::SDC: p.AM = 4; break;
    case Technique::CA:
      // A one-step programme one millivolt above IP for one second when no step was
      // set, one cycle, and the fixed acquisition of every technique but CV.
      if (p.segments < 2) {
        p.segments = 2;
        p.V1 = static_cast<int16_t>(p.IP + 1);
        p.VD = 1;
      }
      if (p.VD < 0) p.VD = 1;
      p.NC = p.SC = 1;
      p.AM = 4;
      break;
  }
}

void draw_parameter_screen(App& app) {
  Console& con = app.con;
  Model& m = app.model;
  ExperimentParameters& p = m.par;
  derive_settings(p);
  con.clear_screen();
  draw_title(con, p.technique);
  draw_conditioning(con, p);
  draw_programme(con, p);
  calc_ni(m.mech, m.conc, p);
  p.NP = count_points_rounding_times(p);
  draw_counts(con, p);
  draw_electrode(con, p);
  draw_ohmic_drop(con, p);
  draw_accuracy(con, p);
  at(con, 1, 20);
  con.put_text("Command, CV, SWV, CA, SDC or RUN to start simulation");
  at(con, 1, 22);
  con.put_text("Command: ");
}

void parameter_screen(App& app) {
  ExperimentParameters& p = app.model.par;
  for (;;) {
    draw_parameter_screen(app);
    std::string line = app.con.read_line(79);
    int16_t keyword = -1;
    if (run_command(app, line, keyword) && p.NP <= MAX_POINTS) {
      // A value that would poison the run (no temperature, an infinite step time, a
      // rate constant beyond double precision in box units) is named, and the screen
      // stays for the user to mend it.
      const std::string refusal = run_refusal(app.model.mech, app.model.conc, p);
      if (!refusal.empty()) {
        warn_key(app.con, "%s\a    ...Strike a key...", refusal.c_str());
        continue;
      }
      if (!is_simulation_mode(app.model.mode) || start_long_run(app)) return;
      continue;
    }
    // Derived values follow every command; a user's NI holds only until the next
    // other command, so that the redraw raises NI to the minimum again.
    if (p.technique != Technique::CA) align_potentials(p);
    p.NP = count_points_rounding_times(p);
    if (keyword != KW_NI) p.NI = 1;
    if (p.NP > MAX_POINTS) warn_key(app.con, "Too many points!\a    %s", "...Strike a key...");
  }
}

}  // namespace zan
