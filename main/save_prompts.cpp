// The save questions after a run: the curve file (simulation or ASCII, its name
// proposed from the companion or asked), then the figure of the plot with --figures.
#include "main/save_prompts.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/app.h"
#include "dialog/prompts.h"
#include "dialog/save_report.h"
#include "files/curve_file.h"
#include "files/file_access.h"
#include "fit/fit_result.h"
#include "model/accuracy_note.h"
#include "platform/cp437.h"
#include "plot/svg_figure.h"

namespace zan {

namespace {

// The points a curve file holds: NP, within the arrays.
int written_points(const ExperimentParameters& p) { return p.NP < 0 ? 0 : p.NP > MAX_POINTS ? MAX_POINTS : p.NP; }

// True when both names lead to the same file (a name with or without "./", a link).
bool same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  const bool same = std::filesystem::equivalent(a, b, ec);
  return ec ? a == b : same;
}

// The save prompts of both modes: returns after the curve is written (its name in
// saved) or declined. After a fit (measured names the fitted curve's file) the name
// proposed is the companion's with "-fit" (revers-fit.sim), so that a Y never lands
// on the measurement; overwriting the measured file itself takes a confirmation of
// its own that names it so.
void save_curve(App& app, std::string& companion, std::string& saved, const std::string& measured = {}) {
  Console& con = app.con;
  app.gfx.leave();
  con.clear_screen();
  // A run with an accuracy target states its estimate before the curve is saved.
  const std::string note = accuracy_note(app.model.curves.accuracy, app.model.par.NI);
  if (!note.empty()) con.print("%s\r\n", note.c_str());
  char answer = ask_letter(con, "Do you want to save simulation file (P for *.prn file)", "YNP");
  if (answer == 'N') return;
  const int index = answer == 'Y' ? EXT_SIM : EXT_PRN;
  std::string name;
  if (!measured.empty()) {
    name = with_extension(companion, (std::string("-fit") + FileExtensions[index]).c_str());
  } else if (!companion.empty()) {
    companion = with_extension(companion, FileExtensions[index]);
    name = companion;
  } else {
    name = ask_filename(con, index);
  }
  for (;;) {
    bool overwrite = false;
    while (file_exists(name)) {
      con.print("File [%s] exists.\r\n", name.c_str());
      answer = ask_letter(con, "Do you want to overwrite (C for change name) it", "YCN");
      if (answer != 'C') {
        overwrite = answer == 'Y';
        break;
      }
      name = ask_filename(con, index);
    }
    if (answer == 'N') return;
    if (!overwrite || measured.empty() || !same_file(name, measured)) break;
    con.print("[%s] is the measured curve being fitted.\r\n", name.c_str());
    if (ask_letter(con, "Do you want to replace the measurement with the simulation", "YN") == 'Y') break;
    name = ask_filename(con, index);
  }
  put_curve(app.model, name);
  report_saved(con, name,
               std::string(index == EXT_SIM ? "simulation file, " : "ASCII curve file, ") +
                   counted(written_points(app.model.par), "point"));
  saved = name;
}

// The caption of a figure: the file, the technique and the stored cycle, and in a
// fit the parameters as fitted, as the mechanism screen names them (code page 437
// made UTF-8, the padding of the screen's columns closed up).
std::string figure_caption(const App& app, const std::string& curve_file) {
  const Model& m = app.model;
  const bool fit = !is_simulation_mode(m.mode) && m.curves.nexp > 0;
  std::string file = fit || curve_file.empty() ? app.startup_name : curve_file;
  if (file.empty()) file = "keyboard mechanism";
  static const char* const names[] = {"CV", "SWV", "CA", "SDC"};
  const int t = static_cast<int>(m.par.technique);
  std::string text = base_name(file) + ", " + (t >= 0 && t < 4 ? names[t] : "CV");
  if (m.par.technique == Technique::CV) text += ", cycle " + std::to_string(m.par.SC);
  if (fit && m.opt.count > 0) {
    text += "; fitted:";
    const char* sep = " ";
    for (const FittedValue& v : best_values(m.opt, m.simplex)) {
      std::string line;
      for (char c : fitted_value_text(m.mech, v)) line += cp437_to_utf8(static_cast<uint8_t>(c));
      std::string closed;
      for (char c : line) {
        if (c == ' ' && (closed.empty() || closed.back() == ' ' || closed.back() == '[')) continue;
        if (c == ']' && !closed.empty() && closed.back() == ' ') closed.pop_back();
        closed += c;
      }
      text += sep + closed;
      sep = ", ";
    }
  }
  return text;
}

// With --figures, the finished plot as a figure: named after the curve file just
// saved (revers.sim gives revers.svg), else numbered (figure-0001.svg, ...).
void save_figure(App& app, const std::string& curve_file) {
  if (app.figures_dir.empty()) return;
  const char* extension = figure_extension(app.figure_format);
  std::string name;
  if (!curve_file.empty()) {
    name = with_extension(base_name(curve_file), extension);
  } else {
    char numbered[32];
    std::snprintf(numbered, sizeof numbered, "figure-%04d%s", ++app.figures, extension);
    name = numbered;
  }
  FigureStyle style;
  style.iupac = app.plot_scale.iupac;
  style.format = app.figure_format;
  style.caption = figure_caption(app, curve_file);
  put_figure(app.model, app.figures_dir + "/" + name, style);
  static const char* const kinds[] = {"SVG figure", "PNG figure", "PDF figure"};
  report_saved(app.con, app.figures_dir + "/" + name, kinds[static_cast<int>(app.figure_format)]);
}

}  // namespace

void save_curve_and_figure(App& app, std::string& companion, const std::string& measured) {
  std::string saved;
  save_curve(app, companion, saved, measured);
  save_figure(app, saved);
}

}  // namespace zan
