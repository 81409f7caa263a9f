#include "main/main_flow.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "analysis/analysis.h"
#include "analysis/grid_shards.h"
#include "app/app.h"
#include "base/fatal_error.h"
#include "base/version.h"
#include "dialog/prompts.h"
#include "dialog/save_report.h"
#include "engine/simulation.h"
#include "files/curve_file.h"
#include "files/file_access.h"
#include "files/fit_file.h"
#include "files/fit_set_file.h"
#include "files/mechanism_file.h"
#include "fit/fit_checks.h"
#include "fit/fit_result.h"
#include "fit/set_fit.h"
#include "fit/simplex.h"
#include "fit/single_fit.h"
#include "fit/starting_simplex.h"
#include "import/import_curve.h"
#include "main/load_startup.h"
#include "main/save_prompts.h"
#include "model/fit_set.h"
#include "model/measured_points.h"
#include "plot/plot.h"
#include "setup/edit_setup.h"
#include "setup/input_mechanism.h"
#include "setup/screens.h"

namespace zan {

const char* const ClosingNotice =
    "ZAN " ZAN_VERSION_TEXT " - digital simulation of electrochemical experiments.\r\n";

namespace {

// One simulation on a private copy of the mechanism, drawn live; Esc at a terminal
// stops it. A script's keys are never waiting, so a run without a person at the keys
// does not look for them (the look costs a clock read per point).
RunOutcome simulate_once(App& app) {
  std::unique_ptr<Mechanism> copy = copy_mechanism(app.model.mech, "Main");
  PlotContext pc = app.plot_context();
  return app.simulate(copy.get(), &pc, app.con.interactive());
}

void simulation_mode(App& app, std::string& startup_name) {
  PlotContext pc = app.plot_context();
  bool back_to_parameters = false;  // after a run that gave no curve to keep
  for (;;) {
    if (back_to_parameters) {
      parameter_screen(app);
    } else {
      edit_setup(app, startup_name);
    }
    back_to_parameters = false;
    std::string companion = startup_name.empty() ? std::string() : with_extension(startup_name, ".sim");
    app.gfx.enter();
    plot_curve(pc, 0, app.model.curves.isim, PLOT_SIMULATED);
    draw_frame(pc);
    // A run stopped with Esc keeps nothing: back to the parameters, nothing saved.
    if (simulate_once(app) == RunOutcome::Stopped) {
      app.gfx.leave();
      back_to_parameters = true;
      continue;
    }
    // Potentials far from a couple's E at a low temperature can still overflow the
    // rate constants: such a curve is neither shown nor offered for saving.
    if (!curve_writable(app.model)) {
      app.gfx.leave();
      warn_key(app.con, "Simulation gave currents that are no numbers\a    %s", "...Strike a key...");
      back_to_parameters = true;
      continue;
    }
    plot_curve(pc, app.model.par.NP, app.model.curves.isim, PLOT_MEASURED);
    app.con.wait_key();
    save_curve_and_figure(app, companion);
    if (ask_letter(app.con, "Do you want another simulation", "YN") == 'N') return;
  }
}

// A fit that cannot run: its reason in light red, then a key. Returns false on Esc
// (the fit is given up), true when the set-up is to be changed.
bool fit_refused(App& app, const std::string& why) {
  Console& con = app.con;
  con.clear_screen();
  con.text_color(kLightRed);
  con.print("%s\r\n", why.c_str());
  con.text_color(kWhite);
  con.put_text("Press Esc to give up the fit, any other key to change the set-up.\r\n");
  return con.wait_key() != kEsc;
}

// The starting simplex of the present selection: built from the starting values, or
// the resumed one, rebuilt around its best vertex when the selection has changed.
void prepare_simplex(Model& m, const ResumedFit* resumed) {
  if (resumed) {
    rebuild_for_new_selection(*resumed, m.opt, m.simplex);
  } else {
    build_starting_simplex(m.opt, m.simplex);
  }
}

// In a global fit the set-up shows the first curve: what was changed there (its
// experiment, its ranges) is that curve's.
void keep_first_curve_setup(const Model& m, FitSet& set) {
  Model& first = *set.curves[0].model;
  first.par = m.par;
  first.ranges = m.ranges;
}

// Until the fit the model describes (with set, the global fit of the set) can run:
// shows why not and returns to the set-up. Returns false when the user gives the fit
// up.
bool settle_fit(App& app, std::string& companion, const ResumedFit* resumed, FitSet* set = nullptr) {
  for (;;) {
    prepare_simplex(app.model, resumed);
    const std::string why = set ? set_refusal(app.model, *set) : fit_refusal(app.model);
    if (why.empty()) return true;
    if (!fit_refused(app, why)) return false;
    edit_setup(app, companion);
    if (set) keep_first_curve_setup(app.model, *set);
  }
}

// The single-fit loop: shows the fit of the current parameters until Esc, "ex", or a
// selection of parameters, which hands over to the simplex.
void single_fit_loop(App& app, std::string& companion) {
  Model& m = app.model;
  PlotContext pc = app.plot_context();
  for (;;) {
    app.gfx.enter();
    plot_curve(pc, m.curves.nexp, m.curves.iexp, PLOT_MEASURED);
    draw_frame(pc);
    single_fit(app, 0);
    plot_curve(pc, m.curves.nexp, m.curves.iexp, PLOT_MEASURED);
    plot_curve(pc, m.par.NP, m.curves.isim, PLOT_SIMULATED);
    char text[80];
    std::snprintf(text, sizeof text, "slope=%G intcp=%G", m.scale.slope, m.scale.intcp);
    app.gfx.out_text_xy(0, 0, text);
    int key = app.con.wait_key();
    app.gfx.leave();
    if (key == kEsc) return;
    // A changed set-up is checked before it is simulated again.
    for (;;) {
      if (edit_setup(app, companion) == SETUP_EXIT || m.opt.count != 0) return;
      const std::string why = fit_refusal(app.model);
      if (why.empty()) break;
      if (!fit_refused(app, why)) return;
    }
  }
}

// measured: the start-up file, whose curve is fitted.
void best_fit_mode(App& app, std::string& companion, bool fit_state_loaded, const std::string& measured) {
  Model& m = app.model;
  m.scale.scaled = 1;
  if (m.ranges.nranges == 0) {
    // The whole measured curve, from its first measurement on.
    m.ranges.nranges = 1;
    m.ranges.hi[0] = static_cast<int16_t>(m.curves.nexp - 1);
    m.ranges.lo[0] = static_cast<int16_t>(std::min<int>(first_measured_point(m.par), m.ranges.hi[0]));
  }
  const ResumedFit resumed{m.opt, m.simplex};
  const ResumedFit* from_file = fit_state_loaded ? &resumed : nullptr;
  if (fit_state_loaded) show_resumed_fit(app, with_extension(companion, ".fit"));
  edit_setup(app, companion);
  bool fit = settle_fit(app, companion, from_file);
  if (fit && m.opt.count == 0) {
    single_fit_loop(app, companion);
    fit = m.opt.count != 0 && settle_fit(app, companion, from_file);
  }
  if (fit) best_fit(app);
  save_curve_and_figure(app, companion, measured);
  if (ask_letter(app.con, "Do you want to save fit file", "YN") == 'Y') {
    companion = with_extension(companion, ".fit");
    put_fit(m, companion);
    report_saved(app.con, companion,
                 "best-fit file, " + counted(m.opt.count, "parameter") + ", " + counted(m.curves.nexp, "point"));
  }
}

// A shard of the grid, or the merge of every shard's partial report: each records
// or checks the digest of the mechanism file, and a complete one ends with status 0.
int run_grid_part(App& app, const std::string& path, int entries, const GridOptions& grid) {
  if (entries <= 0) {
    fatal_error("A shard or a merge needs a mechanism file with an Analysis section [%s].", path.c_str());
  }
  GridOptions options = grid;
  if (!file_digest(path, options.digest)) fatal_error("Unable to read mechanism file [%s].", path.c_str());
  if (grid.merge) {
    merge_shards(app, entries, options.digest, options.max_runs);
  } else {
    do_analysis(app, entries, options);
  }
  return kExitNormal;
}

// The global fit of the curves of a fit-set file. The set's companions (same base
// name): the best-fit file of the set, offered first to resume it, and the mechanism
// file. jobs: worker threads for the curves of one vertex, 0 one per curve.
void fit_set_mode(App& app, const std::string& set_path, int jobs) {
  Model& m = app.model;
  m.mode = FileKind::M270;
  std::string companion = with_extension(set_path, ".mec");
  std::string fit_name = with_extension(set_path, ".fit");
  const bool resume = offer_file(app.con, fit_name);
  if (offer_file(app.con, companion)) {
    get_mechanism(m, companion);
  } else {
    input_mechanism(app.con, m);
  }
  auto set = std::make_unique<FitSet>();
  get_fit_set(m, set_path, *set);
  set->threads = jobs;
  if (resume) get_set_fit(m, *set, fit_name);
  m.scale.scaled = 1;
  show_set_curve(m, *set);

  const ResumedFit resumed{m.opt, m.simplex};
  edit_setup(app, companion);
  keep_first_curve_setup(m, *set);
  if (settle_fit(app, companion, resume ? &resumed : nullptr, set.get())) {
    struct Detach {
      App& app;
      ~Detach() { app.fit_set = nullptr; }
    } detach{app};
    app.fit_set = set.get();
    best_fit(app);
  }
  app.gfx.leave();
  app.con.clear_screen();
  if (ask_letter(app.con, "Do you want to save fit file", "YN") == 'Y') {
    put_set_fit(m, *set, fit_name);
    report_saved(app.con, fit_name,
                 "best-fit file of the set, " + counted(m.opt.count, "parameter") + ", " +
                     counted(static_cast<long>(set->curves.size()), "curve"));
  }
}

// Text mode, graphics started once and left again, every record empty, the banner.
void start_up(App& app) {
  Console& con = app.con;
  Model& m = app.model;
  con.text_background(kBlack);
  con.text_color(kLightGrey);
  con.clear_screen();
  PlotContext pc = app.plot_context();
  init_graphics(pc);
  app.gfx.leave();

  m.mech.nredox = m.mech.nchem = m.mech.nspecies = 0;
  m.par.NI = 1;
  m.ranges.nranges = 0;
  m.opt.count = 0;
  m.curves.nexp = 0;
  m.scale.scaled = 0;

  con.clear_screen();
  con.text_color(kCyan);
  con.print("ZAN %d.%d", VERSION_MAJOR, VERSION_MINOR);
  con.put_text("\r\n\n\n  --  Korvane\r\n\n\n\r\n\n\n\n\n\n");
  con.text_color(kWhite);
}

// The start-up name when none was given on the command line.
std::string ask_startup_name(Console& con) {
  con.put_text(
      ".mec     to simulate mechanism file,\r\n"
      ".???     to Best fit experimental M270 file,\r\n"
      ".prn     to Best fit experimental ASCII file,\r\n"
      ".fit     to continue previous Best fitting,\r\n"
      ".sim     to Best fit simulation file,\r\n"
      "<return> to input mechanism from keyboard.\r\n\r\n"
      "Enter filename -> ");
  return ask_filename(con, EXT_NONE);
}

}  // namespace

int main_flow(App& app, bool have_name, std::string startup_name, const GridOptions& grid,
              const ImportOptions& import_options, const std::string& fit_set) {
  Model& m = app.model;
  start_up(app);
  if (!fit_set.empty()) {
    fit_set_mode(app, fit_set, grid.jobs);
    app.con.text_color(kCyan);
    app.con.put_text(ClosingNotice);
    return kExitNormal;
  }
  if (!have_name) startup_name = ask_startup_name(app.con);
  app.startup_name = startup_name;
  m.mode = kind_of(startup_name);
  const bool grid_part = grid.shards > 0 || grid.merge;
  if (grid_part && m.mode != FileKind::Mechanism) {
    fatal_error("A shard or a merge needs a mechanism file with an Analysis section [%s].", startup_name.c_str());
  }
  std::string companion = m.mode == FileKind::Keyboard ? std::string() : with_extension(startup_name, ".mec");

  const Loaded loaded = load_by_kind(app, startup_name, companion, import_options);
  if (grid_part) return run_grid_part(app, startup_name, loaded.entries, grid);
  if (loaded.analysis_entries) {
    // An analysis run ends without save prompts or closing notice; a script tells a
    // grid cut short by a key from a whole one by the status.
    return do_analysis(app, loaded.entries, grid) == GridEnd::Complete ? kExitNormal : kExitCut;
  }
  if (is_simulation_mode(m.mode)) {
    simulation_mode(app, startup_name);
  } else {
    best_fit_mode(app, companion, loaded.fit_state_loaded, startup_name);
  }

  app.con.text_color(kCyan);
  app.con.put_text(ClosingNotice);
  return kExitNormal;
}

}  // namespace zan
