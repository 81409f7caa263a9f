/*
 * Turns the end of a fit into values and text for the screen and the log. Values are taken from
 * the best row of the simplex and passed through simulated_value, so what is shown is what the
 * engine worked with. show_fit_result first completes the plot, then leaves graphics mode and
 * hands over to print_fit_result. Screen and log share interval_text and correlation_lines, so
 * both give the same numbers. Special characters are code-page-437 bytes and lines end in CR LF.
 */
#include "fit/fit_result.h"

#include <cmath>
#include <cstdio>

#include "app/app.h"
#include "fit/fit_starts.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "plot/plot.h"

namespace zan {

namespace {

// Console colours of the block: titles as on the other screens, values in the light
// green of selected values.
constexpr int kTitleColour = kCyan;
constexpr int kTextColour = kWhite;
constexpr int kValueColour = kLightGreen;
constexpr int kVerdictColour = kYellow;  // a warning, not an error

// A rate constant's unit: first order in 1/s; with two reacting species, as the
// engine scales it by concentrations in mM, 1/(mM s).
const char* rate_unit(int16_t first, int16_t second) { return first != 0 && second != 0 ? "1/(mM s)" : "1/s"; }

// The format must take exactly one double. Text beyond 63 characters is cut.
std::string printed(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// The fitted values, one to a line, or two when one would not leave the block on the
// screen.
void print_values(Console& con, const Mechanism& mech, const std::vector<FittedValue>& values) {
  const bool two = values.size() > 10;
  con.text_color(kValueColour);
  for (size_t i = 0; i < values.size(); ++i) {
    std::string text = fitted_value_text(mech, values[i]);
    // Neighbours share a line: values 1 and 2 stand on the first, 3 and 4 on the second, so 11
    // values take 6 lines. The left one is padded to 38 characters and leaves the line open.
    if (two && i % 2 == 0) {
      con.print("  %-38s", text.c_str());
    } else {
      con.print("  %s\r\n", text.c_str());
    }
  }
  // With an odd count the last value stood on the left and its line is still open.
  if (two && values.size() % 2 == 1) con.put_text("\r\n");
  con.text_color(kTextColour);
}

// In a terminal the block stays until a key is pressed; a script goes on.
void hold(Console& con, bool wait) {
  if (wait) {
    con.put_text("\r\n <press a key to continue>");
    con.wait_key();
  }
  con.put_text("\r\n");
}

void print_title(Console& con, const char* title) {
  // Clears everything printed before, so the title must come first in a block.
  con.clear_screen();
  con.goto_xy(30, 1);
  con.text_color(kTitleColour);
  con.put_text(title);
  con.put_text("\r\n\n");
  con.text_color(kTextColour);
}

// The row of the best vertex; a stored index past the rows (a fit file's) reads row 0.
int best_row(const Simplex& s) { return s.best >= 0 && s.best <= MAX_PARAMS ? s.best : 0; }

// Writes the texts that are not on the screen as they were: the fit's messages, over
// a frame drawn anew (whose labels are there already).
void write_again(Graphics& g, const std::vector<ScreenText>& texts) {
  // Colour and text direction are changed for each text written; the colour is put back at the end
  // and the direction returns to horizontal.
  const int colour = g.color();
  for (const ScreenText& t : texts) {
    bool shown = false;
    for (const ScreenText& now : g.texts()) {
      // Position, direction and wording decide whether a text is there already; a different colour
      // alone does not have it written again.
      shown = shown || (now.x == t.x && now.y == t.y && now.vertical == t.vertical && now.text == t.text);
    }
    if (shown) continue;
    g.set_color(t.color);
    g.set_text_direction(t.vertical ? TextDirection::Vertical : TextDirection::Horizontal);
    g.out_text_xy(t.x, t.y, t.text);
  }
  g.set_text_direction(TextDirection::Horizontal);
  g.set_color(colour);
}

// A sentence broken at blanks into lines that fit the 80 columns of the console
// without wrapping there, every line after the first indented by two.
std::vector<std::string> wrapped(const std::string& text) {
  constexpr size_t kWidth = 79;
  std::vector<std::string> lines;
  std::string rest = text;
  while (rest.size() > kWidth) {
    // The search starts at index 79, so a blank just past a full line of 79 characters still
    // serves as the break.
    size_t cut = rest.rfind(' ', kWidth);
    // A line without a blank from column 20 on is cut hard at 79. The lower limit also keeps the
    // two-blank indent from being taken as the break: cutting there would put the same indent back
    // and the loop would never end.
    if (cut == std::string::npos || cut < 20) cut = kWidth;
    lines.push_back(rest.substr(0, cut));
    // The blank at the break is dropped; after a hard cut no character is lost.
    rest = "  " + rest.substr(rest[cut] == ' ' ? cut + 1 : cut);
  }
  lines.push_back(rest);
  return lines;
}

// A parameter's unit as the mechanism screen writes it.
std::string unit_of(const Mechanism& mech, ParamCode code) {
  const int kind = code.kind();
  const ChemicalReaction* r =
      owner_of(kind) == ParamOwner::Reaction && within_arrays(code) ? &mech.chem[code.index()] : nullptr;
  switch (kind) {
    case PK_E: return "V";
    case PK_KE: return "cm/s";
    // The forward constant takes its order from the species a and b, the backward one below from c
    // and d. Only when both numbers of a pair are non-zero is the unit 1/(mM s). A code outside
    // the arrays falls back to 1/s, so mech.chem is not read with it.
    case PK_KF: return r ? rate_unit(r->a, r->b) : "1/s";
    case PK_KB: return r ? rate_unit(r->c, r->d) : "1/s";
    case PK_D: return "cm\xFD/s";
    case PK_C: return "mM";
    default: return "";
  }
}

// "E  [ 1]", "Ke [ 1]", "\xE0  [ 2]": the name as the result block aligns it.
std::string param_head(ParamCode code) {
  // Indexed by kind without a check, so the code must hold a valid one. Each name is two
  // characters wide, which keeps the brackets in one column.
  static const char* const names[] = {"E ", "Ke", "\xE0 ", "n ", "Kf", "Kb", "D ", "C "};
  char head[16];
  std::snprintf(head, sizeof head, "%s [%2d]", names[code.kind()], code.index() + 1);
  return head;
}

}  // namespace

// With a bound missing on one side or both, the text ends early and the fitted value itself is not
// given, as for a Ke with low 0.05: "Ke [ 1] > 0.05 cm/s", followed by the remark.
std::string interval_text(const Mechanism& mech, const ParamInterval& p) {
  const int kind = p.code.kind();
  const std::string head = param_head(p.code);
  std::string unit = unit_of(mech, p.code);
  if (!unit.empty()) unit = " " + unit;
  // E in volts; the other kinds in the model's unit.
  const double to_shown = kind == PK_E ? 1e-3 : 1;
  switch (p.bounded) {
    case Bounded::Neither: return head + " not determined by this curve";
    case Bounded::Below:
      return head + " > " + printed("%.2g", p.low * to_shown) + unit +
             (kind == PK_KE ? ": the curve is reversible, only a lower bound" : ": only a lower bound");
    case Bounded::Above: return head + " < " + printed("%.2g", p.high * to_shown) + unit + ": only an upper bound";
    case Bounded::Both: break;
  }
  const char* value_format = "%.3f";
  const char* bound_format = "%.3f";
  // Four decimals in volts resolve 0.1 mV. An E of 250 mV with bounds 248.5 and 251.5 reads "E  [
  // 1] = 0.2500 V   95 %: 0.2485 .. 0.2515".
  if (kind == PK_E) {
    value_format = bound_format = "%.4f";
  } else if (p.log_scale) {
    value_format = "%.2e";
    bound_format = "%.1e";
  } else if (kind == PK_N) {
    // The value of n is written whole, but its bounds keep one decimal so that an interval
    // narrower than one electron still shows.
    value_format = "%.0f";
    bound_format = "%.1f";
  } else if (kind == PK_C) {
    value_format = bound_format = "%.4G";
  }
  // + 0.0: a value of -0 is written 0.
  return head + " = " + printed(value_format, p.value * to_shown + 0.0) + unit +
         "   95 %: " + printed(bound_format, p.low * to_shown + 0.0) + " .. " +
         printed(bound_format, p.high * to_shown + 0.0);
}

// The short key for table headings, counted from 1: Ke with index 0 gives "Ke1". The kind must be
// valid, as it indexes the table unchecked.
std::string param_key_of(ParamCode code) {
  static const char* const names[] = {"E", "Ke", "alpha", "n", "Kf", "Kb", "D", "conc"};
  return names[code.kind()] + std::to_string(code.index() + 1);
}

std::vector<std::string> correlation_lines(const FitUncertainty& u) {
  std::vector<std::string> lines;
  const size_t n = u.params.size();
  // The matrix is stored row by row as n * n numbers. A single parameter has nothing to correlate
  // with, and a matrix of another size gives no lines instead of a read past its end.
  if (n < 2 || u.correlation.size() != n * n) return lines;
  std::string head = "Correlation  ";
  for (size_t j = 0; j < n; ++j) {
    char b[16];
    std::snprintf(b, sizeof b, "%7s", param_key_of(u.params[j].code).c_str());
    head += b;
  }
  lines.push_back(head);
  for (size_t i = 0; i < n; ++i) {
    char b[16];
    // Two blanks and 11 characters make 13, the length of "Correlation  " in the heading, so the
    // 7-wide columns below line up with their keys.
    std::snprintf(b, sizeof b, "  %-11s", param_key_of(u.params[i].code).c_str());
    std::string line = b;
    // The matrix is symmetric, so the lower triangle with its diagonal says it all.
    for (size_t j = 0; j <= i; ++j) {
      const double r = u.correlation[i * n + j];
      // A coefficient that is not finite becomes a dash of the same width.
      line += std::isfinite(r) ? printed("%7.3f", r + 0.0) : std::string("      -");
    }
    lines.push_back(line);
  }
  return lines;
}

void write_uncertainty(const Mechanism& mech, const FitUncertainty& u, std::FILE* log) {
  // Without a log there is nothing to write; callers need not test for it.
  if (!log) return;
  if (!u.computed) {
    std::fprintf(log, "No 95 %% intervals: %s.\r\n\r\n", u.why.c_str());
    return;
  }
  std::fprintf(log, "95 %% intervals (%d points, %d degrees of freedom, t = %.3f):\r\n", u.points, u.dof, u.t95);
  // The text holds a bare percent sign, so it has to go through "%s" and must not become the
  // format itself.
  for (const ParamInterval& p : u.params) std::fprintf(log, "%s\r\n", interval_text(mech, p).c_str());
  for (const std::string& line : correlation_lines(u)) std::fprintf(log, "%s\r\n", line.c_str());
  std::fputs("\r\n", log);
}

// Gives the value as the model's field holds it: an E of 250.7 mV becomes 250, one of -0.4 becomes
// 0, and D is rounded to 32 bits.
double simulated_value(int kind, double v) {
  switch (kind) {
    case PK_E:
    case PK_N: return std::trunc(v) + 0.0;  // + 0.0: a value cut to -0 is 0
    case PK_D: return static_cast<float>(v);
    default: return v;
  }
}

std::vector<FittedValue> best_values(const OptimizeList& opt, const Simplex& s) {
  std::vector<FittedValue> out;
  const int best = best_row(s);
  for (int k = 0; k < opt.count && k < MAX_PARAMS; ++k) {
    // The values keep the order of the selected codes.
    out.push_back({opt.codes[k], simulated_value(opt.codes[k].kind(), s.vertex[best][k])});
  }
  return out;
}

std::string fitted_value_text(const Mechanism& mech, const FittedValue& v) {
  const int kind = v.code.kind(), index = v.code.index();
  const ChemicalReaction* r =
      owner_of(kind) == ParamOwner::Reaction && within_arrays(v.code) ? &mech.chem[index] : nullptr;
  std::string name, value, unit;
  switch (kind) {
    case PK_E:
      name = "E ";
      // The model holds E in mV: 250 is written as "E  [ 1] =  0.250 V".
      value = printed("%6.3f", v.value / 1000.0);
      unit = " V";
      break;
    case PK_KE:
      name = "Ke";
      value = printed("%12.5e", v.value);
      unit = " cm/s";
      break;
    case PK_A:
      name = "\xE0 ";
      value = printed("%8.5f", v.value);
      break;
    case PK_N:
      name = "n ";
      value = printed("%.0f", v.value);
      break;
    case PK_KF:
      name = "Kf";
      value = printed("%12.5e", v.value);
      unit = std::string(" ") + (r ? rate_unit(r->a, r->b) : "1/s");
      break;
    case PK_KB:
      name = "Kb";
      value = printed("%12.5e", v.value);
      unit = std::string(" ") + (r ? rate_unit(r->c, r->d) : "1/s");
      break;
    case PK_D:
      name = "D ";
      value = printed("%10.3e", v.value);
      unit = " cm\xFD/s";
      break;
    default:
      name = "C ";
      value = printed("%10.4G", v.value);
      unit = " mM";
      break;
  }
  char head[16];
  std::snprintf(head, sizeof head, "%s [%2d] = ", name.c_str(), index + 1);
  return head + value + unit;
}

// Fills in what the model itself knows. Accuracy, verdicts, uncertainty and the other fields are
// left as they are by default, and print_fit_result passes over the empty texts.
FitResult fit_result(const Model& m, const std::string& ending, int cycles, long simulations) {
  FitResult r;
  r.ending = ending;
  r.cycles = cycles;
  r.simulations = simulations;
  r.values = best_values(m.opt, m.simplex);
  CurveResult c;
  const int best = best_row(m.simplex);
  c.error = m.simplex.err[best];
  // Slope and intercept come from the model's current scale, not from the simplex, so the scale
  // must belong to the best vertex when this is called. The curve gets no name, and so prints
  // without a bracketed prefix.
  c.slope = m.scale.slope;
  c.intcp = m.scale.intcp;
  r.curves.push_back(c);
  return r;
}

void print_fit_result(Console& con, const Mechanism& mech, const FitResult& r, bool wait) {
  print_title(con, "/* Best Fit Result */");
  if (!r.ending.empty()) con.print("%s\r\n", r.ending.c_str());
  con.print("Cycles: %d   Simulations: %ld\r\n", r.cycles, r.simulations);
  if (!r.accuracy.empty()) con.print("%s\r\n", r.accuracy.c_str());
  if (r.starts > 1) con.print("%s\r\n", starts_text(r).c_str());
  for (const CurveResult& c : r.curves) {
    if (!c.name.empty()) con.print("[%s] ", c.name.c_str());
    con.put_text("Error (1 - r): ");
    con.text_color(kValueColour);
    con.print("%.6G", c.error);
    con.text_color(kTextColour);
    con.put_text("   Scale: ");
    con.text_color(kValueColour);
    con.print("slope=%G (A/A) intcp=%G A\r\n", c.slope, c.intcp);
    con.text_color(kTextColour);
  }
  const FitUncertainty& u = r.uncertainty;
  // Intervals replace the plain list only when there is one for each value; otherwise no parameter
  // would be sure of its line. The plain list is followed by the reason, if one is given.
  if (u.computed && u.params.size() == r.values.size()) {
    con.put_text("\r\nFitted parameters, as simulated, with their 95 % intervals:\r\n");
    con.text_color(kValueColour);
    for (const ParamInterval& p : u.params) con.print("  %s\r\n", interval_text(mech, p).c_str());
    con.text_color(kTextColour);
    for (const std::string& line : correlation_lines(u)) con.print("%s\r\n", line.c_str());
  } else {
    con.put_text("\r\nFitted parameters, as simulated:\r\n");
    print_values(con, mech, r.values);
    if (!u.why.empty()) con.print("No 95 %% intervals: %s.\r\n", u.why.c_str());
  }
  if (r.verdicts.empty()) {
    con.put_text("Verdict: no fault found.\r\n");
  } else {
    con.text_color(kVerdictColour);
    for (const std::string& v : r.verdicts) {
      // The prefix is added before wrapping, so that it counts towards the width of the first
      // line.
      for (const std::string& line : wrapped("Verdict: " + v)) con.print("%s\r\n", line.c_str());
    }
    con.text_color(kTextColour);
  }
  if (!r.saved_log.empty()) con.print("%s\r\n", r.saved_log.c_str());
  hold(con, wait);
}

void show_fit_result(App& app, const FitResult& r) {
  Model& m = app.model;
  PlotContext pc = app.plot_context();
  // Only the best simulation over the measured curve, with the messages of the last
  // cycle and the ending as the fit wrote them.
  const std::vector<ScreenText> messages = app.gfx.texts();
  plot_curve(pc, m.curves.nexp, m.curves.iexp, PLOT_MEASURED);
  plot_curve(pc, m.par.NP, m.curves.isim, PLOT_SIMULATED);
  // The messages were copied before the curves were plotted, so this list does not change while
  // texts are added to the screen.
  write_again(app.gfx, messages);
  // A screen that had no texts gets at least the ending, one text height below the top.
  if (messages.empty()) {
    app.gfx.move_to(0, app.gfx.text_height("W"));
    app.gfx.out_text(r.ending);
  }
  const bool terminal = app.con.interactive();
  if (terminal) {
    app.con.wait_key();  // the wait saves the snapshot
  } else {
    // No key is awaited without a terminal, so the snapshot has to be saved here, while the plot
    // is still up.
    app.con.save_snapshot();
  }
  // The result block is console text, so graphics mode must be left before it is printed.
  app.gfx.leave();
  print_fit_result(app.con, m.mech, r, terminal);
}

void show_resumed_fit(App& app, const std::string& fit_file) {
  const Model& m = app.model;
  // Without a selected parameter there is nothing to report, and the screen is not even cleared.
  if (m.opt.count <= 0) return;
  Console& con = app.con;
  print_title(con, "/* Best Fit Resumed */");
  con.print("Resumed from [%s] at its best vertex.\r\n", fit_file.c_str());
  con.put_text("Error (1 - r): ");
  con.text_color(kValueColour);
  // The error and the values below both go through best_row, so they describe the same vertex even
  // when the stored index is out of range.
  const int best = best_row(m.simplex);
  con.print("%.6G\r\n", m.simplex.err[best]);
  con.text_color(kTextColour);
  con.put_text("\r\nBest parameters, as simulated:\r\n");
  print_values(con, m.mech, best_values(m.opt, m.simplex));
  hold(con, con.interactive());
}

}  // namespace zan
