#include "fit/simplex.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "base/fatal_error.h"
#include "base/number_scan.h"
#include "dialog/prompts.h"
#include "dialog/save_report.h"
#include "files/atomic_file.h"
#include "fit/fit_checks.h"
#include "fit/fit_result.h"
#include "fit/fit_starts.h"
#include "fit/fit_uncertainty.h"
#include "fit/fit_verdicts.h"
#include "fit/set_fit.h"
#include "fit/single_fit.h"
#include "fit/starting_simplex.h"
#include "fit/vertex_offers.h"
#include "model/accuracy_note.h"
#include "model/fit_set.h"
#include "plot/plot.h"

namespace zan {

namespace {

// The fit's running messages at the top of the graphics screen, one text height
// per line, from one text height below the top.
class FitMessages {
 public:
  explicit FitMessages(Graphics& g) : g_(g), h_(g.text_height("W")) {}
  void start() { g_.move_to(0, h_); }
  void write(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    g_.out_text(text);
  }
  void write(const char* format, int v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    g_.out_text(text);
  }
  void write(const char* text) { g_.out_text(text); }
  void new_line() { g_.move_to(0, g_.get_y() + h_); }

 private:
  Graphics& g_;
  int h_;
};

void draw_both(App& app) {
  if (!app.screen_seen) return;
  PlotContext pc = app.plot_context();
  const Model& m = app.model;
  plot_curve(pc, m.curves.nexp, m.curves.iexp, PLOT_MEASURED);
  plot_curve(pc, m.par.NP, m.curves.isim, PLOT_SIMULATED);
}

void draw_simulated(App& app) {
  if (!app.screen_seen) return;
  PlotContext pc = app.plot_context();
  plot_curve(pc, app.model.par.NP, app.model.curves.isim, PLOT_SIMULATED);
}

// New best and worst, starting from the present ones: a tie keeps the present index.
void rank_vertices(Simplex& s, int n) {
  for (int i = 0; i <= n; ++i) {
    if (!(s.err[i] >= s.err[s.best])) s.best = static_cast<int16_t>(i);
    if (s.err[i] > s.err[s.worst]) s.worst = static_cast<int16_t>(i);
  }
}

// The point a cen - b old of the line through the centroid cen and the old place of
// the worst vertex. The one formula for the moves and the rows offered ahead, so that
// an offered row is the move's to the bit.
void line_point(const double* cen, const double* old, double a, double b, int n, double* out) {
  for (int k = 0; k < n; ++k) out[k] = a * cen[k] - b * old[k];
}

void set_row(Simplex& s, int row, const double* cen, const double* old, double a, double b, int n) {
  line_point(cen, old, a, b, n, s.vertex[row]);
}

// A vertex halfway toward the best one, as the shrink moves it.
void halfway(const double* best, const double* row, int n, double* out) {
  for (int k = 0; k < n; ++k) out[k] = (best[k] + row[k]) * 0.5;
}

// single_fit of row v, taken from the rows simulated ahead when a start has them.
double trial(App& app, StartOffers* offers, int v) {
  return offers ? offers->evaluate(app, v) : single_fit(app, v);
}

// Offers rows first to last of the simplex, for the starting simplex and a restart.
void offer_rows(StartOffers* offers, const Model& m, int first, int last) {
  if (!offers || !offers->wanted()) return;
  for (int i = first; i <= last; ++i) offers->offer(m, m.simplex.vertex[i], 0);
}

// Reads the cycle limit: lines until one begins with an integer of 0 or more.
int read_cycle_limit(Console& con) {
  con.put_text("Maximum number of cycles in fit (0 for infinite): ");
  for (;;) {
    std::string line = con.read_line(79);
    const char* p = line.c_str();
    long v = 0;
    if (scan_long(p, v) && v >= 0) return v > 32767 ? 32767 : static_cast<int>(v);
  }
}

}  // namespace

bool within_tolerance(int kind, double a, double b) {
  const double d = std::fabs(a - b);
  if (kind == PK_E || kind == PK_N) return !(d > 1);
  if (kind == PK_A) return !(d > 0.01);
  // Relative to a, with its sign; a parameter at 0 in a is judged relative to b, and
  // two zeros agree.
  const double base = a != 0 ? a : b;
  return !(base != 0 && d / base > 0.01);
}

bool simplex_converged(const OptimizeList& opt, const Simplex& s) {
  const int n = opt.count;
  // A simplex that still holds an impossible vertex has not found anything yet.
  for (int row = 0; row <= n; ++row) {
    if (impossible_column(opt, s, row) >= 0) return false;
  }
  for (int i = 0; i < n; ++i) {
    const int kind = opt.codes[i].kind();
    for (int j = 0; j < n; ++j) {
      for (int k = j + 1; k <= n; ++k) {
        if (!within_tolerance(kind, s.vertex[j][i], s.vertex[k][i])) return false;
      }
    }
  }
  return true;
}

namespace {

// The error of each curve of a global fit at the best vertex, one line per curve:
// "Curve  1 - r       File", then "%5d  %10.3e  %s".
void write_curve_errors(const Model& m, const FitSet& set, std::FILE* log) {
  const std::vector<double>* errs = curve_errors_of(set, m.simplex.vertex[m.simplex.best], m.opt.count);
  std::fputs("Curve  1 - r       File\r\n", log);
  for (size_t k = 0; k < set.curves.size(); ++k) {
    if (errs && k < errs->size()) {
      std::fprintf(log, "%5d  %10.3e  %s\r\n", static_cast<int>(k + 1), (*errs)[k], set.curves[k].file.c_str());
    } else {
      std::fprintf(log, "%5d  %10s  %s\r\n", static_cast<int>(k + 1), "-", set.curves[k].file.c_str());
    }
  }
}

}  // namespace

void write_fit_table(const Model& m, int c, std::FILE* log, const FitSet* set) {
  if (!log) return;
  std::fprintf(log, "%-4d    Conc.      Diff.        E     n     Ke       \xE0       Kf         Kb\r\n", c);
  std::fputs("---- ---------- ---------- ---------- - ---------- ----- ---------- ----------\r\n", log);
  const double* best = m.simplex.vertex[m.simplex.best];
  int rows = m.mech.nspecies;
  if (m.mech.nchem > rows) rows = m.mech.nchem;
  if (m.mech.nredox > rows) rows = m.mech.nredox;
  for (int i = 0; i < rows; ++i) {
    std::string line;
    char field[32];
    // Each value as it was simulated: E in whole millivolts and n whole, cut toward
    // zero, as the engine got them.
    auto add = [&](int kind, const char* format, int blanks, double divisor) {
      int at = find_param(m.opt, i, kind);
      if (at < 0) {
        line.append(static_cast<size_t>(blanks), ' ');
        return;
      }
      // + 0.0: a value cut to -0 is logged as 0.
      std::snprintf(field, sizeof field, format, simulated_value(kind, best[at]) / divisor + 0.0);
      line += field;
    };
    add(PK_C, "%10.3e ", 11, 1);
    add(PK_D, "%10.3e ", 11, 1);
    add(PK_E, "%10.3f ", 11, 1000);  // millivolts as volts
    add(PK_N, "%1.0f ", 2, 1);
    add(PK_KE, "%10.3e ", 11, 1);
    add(PK_A, "%5.3f ", 6, 1);
    add(PK_KF, "%10.3e ", 11, 1);
    add(PK_KB, "%10.3e ", 0, 1);
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    std::fprintf(log, "[%2d] %s\r\n", i + 1, line.c_str());
  }
  if (set) write_curve_errors(m, *set, log);
  std::fputs("\r\n", log);
}

namespace {

// Where the last restart began.
struct RestartPoint {
  bool done = false;
  double from[MAX_PARAMS] = {};
};

// A simplex that meets its tolerances may only have collapsed on a slope (the classic
// false convergence of the method): the search starts once more from the best vertex
// with the starting steps, and ends only when the restarted simplex comes back to the
// vertex it started from. Returns true when the simplex was restarted.
bool restart_simplex(App& app, RestartPoint& r, int c, std::FILE* log, FitMessages& msg, StartOffers* offers) {
  Model& m = app.model;
  Simplex& s = m.simplex;
  const int n = m.opt.count;
  const double* best = s.vertex[s.best];
  if (r.done) {
    bool same = true;
    for (int k = 0; k < n && same; ++k) same = within_tolerance(m.opt.codes[k].kind(), r.from[k], best[k]);
    if (same) return false;
  }
  r.done = true;
  for (int k = 0; k < n; ++k) r.from[k] = best[k];
  const double best_err = s.err[s.best];
  for (int k = 0; k < n; ++k) s.vertex[0][k] = r.from[k];
  s.err[0] = best_err;
  build_starting_simplex(m.opt, s);
  s.best = s.worst = 0;
  msg.write("[%d] Restart around the best vertex", c);
  msg.new_line();
  offer_rows(offers, m, 1, n);
  for (int i = 1; i <= n; ++i) {
    s.err[i] = trial(app, offers, i);
    draw_simulated(app);
  }
  if (offers) offers->withdraw();
  rank_vertices(s, n);
  if (log) std::fprintf(log, "Restart after cycle %d around the best vertex\r\n\r\n", c);
  return true;
}

// One cycle's move of the worst vertex w along the line through the centroid cen of
// the others and its old place old: x = a cen - b old. Each move simulates the
// vertex, draws the curve and writes its line of the running messages.
// The second step of a cycle, after its reflection.
enum class Step { Expansion, OuterContraction, InnerContraction };

struct SimplexMove {
  App& app;
  Simplex& s;
  FitMessages& msg;
  int n;                               // parameters
  int c;                               // cycle, 1-based
  StartOffers* offers = nullptr;       // rows simulated ahead (several starts), or none
  Step last = Step::InnerContraction;  // the step of the cycle before
  int w = 0;                           // the worst vertex, the one that moves
  double old[MAX_PARAMS] = {}, cen[MAX_PARAMS] = {};

  void place(double a, double b) { set_row(s, w, cen, old, a, b, n); }
  double simulate(int v) { return trial(app, offers, v); }
  // Offers the point a cen - b old of a step.
  void offer_step(Step step, int rank) {
    const double a = step == Step::Expansion ? 3.0 : step == Step::OuterContraction ? 1.5 : 0.5;
    const double b = step == Step::Expansion ? 2.0 : step == Step::OuterContraction ? 0.5 : -0.5;
    double row[MAX_PARAMS];
    line_point(cen, old, a, b, n, row);
    offers->offer(app.model, row, rank);
  }
};

// While the reflection is simulated: the expansion and both contractions, one of
// which the cycle needs next, the likeliest first. Steps come in runs: an expansion
// is followed most often by another, a contraction most often by a contraction on the
// old side (in fits of three parameters, about half the time either way).
void offer_next_steps(SimplexMove& mv) {
  if (!mv.offers || !mv.offers->wanted()) return;
  const Step after_expansion[] = {Step::Expansion, Step::InnerContraction, Step::OuterContraction};
  const Step after_outer[] = {Step::InnerContraction, Step::Expansion, Step::OuterContraction};
  const Step after_inner[] = {Step::InnerContraction, Step::OuterContraction, Step::Expansion};
  const Step* order = mv.last == Step::Expansion          ? after_expansion
                      : mv.last == Step::OuterContraction ? after_outer
                                                          : after_inner;
  for (int rank = 0; rank < 3; ++rank) mv.offer_step(order[rank], rank);
}

// While a contraction is simulated: the vertices a shrink would move, should the
// contraction fail.
void offer_shrink(SimplexMove& mv) {
  if (!mv.offers || !mv.offers->wanted()) return;
  const Simplex& s = mv.s;
  for (int i = 0; i <= mv.n; ++i) {
    if (i == s.best) continue;
    double row[MAX_PARAMS];
    halfway(s.vertex[s.best], s.vertex[i], mv.n, row);
    mv.offers->offer(mv.app.model, row, 3);
  }
}

// The reflection through the centroid (2 cen - old); returns its error.
double reflect(SimplexMove& mv) {
  Simplex& s = mv.s;
  mv.w = s.worst;
  for (int k = 0; k < mv.n; ++k) {
    mv.old[k] = s.vertex[mv.w][k];
    double sum = 0;
    for (int row = 0; row <= mv.n; ++row) sum += s.vertex[row][k];
    mv.cen[k] = (sum - mv.old[k]) / mv.n;
  }
  mv.place(2.0, 1.0);
  offer_next_steps(mv);
  const double e_r = mv.simulate(mv.w);
  draw_both(mv.app);
  mv.msg.start();
  mv.msg.write("[%d] New point; ", mv.c);
  return e_r;
}

// The reflection beat the best vertex: try twice as far (3 cen - 2 old) and keep the
// better of the two.
void expand(SimplexMove& mv, double e_r) {
  Simplex& s = mv.s;
  mv.msg.write("expansion ");
  s.err[mv.w] = e_r;
  mv.place(3.0, 2.0);
  const double e_e = mv.simulate(mv.w);
  draw_simulated(mv.app);
  mv.msg.write("[%d] ", mv.c);
  if (e_e > e_r) {
    mv.msg.write("Failed Expansion");
    mv.msg.new_line();
    mv.place(2.0, 1.0);
  } else {
    mv.msg.write("Expansion");
    mv.msg.new_line();
    s.err[mv.w] = e_e;
  }
}

// Every vertex but the best halfway toward the best one, each simulated again.
void shrink(SimplexMove& mv) {
  Simplex& s = mv.s;
  for (int i = 0; i <= mv.n; ++i) {
    if (i == s.best) continue;
    halfway(s.vertex[s.best], s.vertex[i], mv.n, s.vertex[i]);
    s.err[i] = mv.simulate(i);
    draw_simulated(mv.app);
    mv.msg.write("[%d] Rebuilding", i);
    mv.msg.new_line();
  }
}

// The reflection did not beat the best vertex: half way back toward the centroid,
// on the reflected side (beta 0.5) when the reflection beat the worst vertex, else
// on the old side (beta -0.5); when that is no better either, shrink.
void contract(SimplexMove& mv, double e_r) {
  Simplex& s = mv.s;
  const double beta = s.err[mv.w] > e_r ? 0.5 : -0.5;
  mv.msg.write("contraction %4.1f", beta);
  mv.msg.new_line();
  mv.place(1.0 + beta, beta);
  offer_shrink(mv);
  const double e_c = mv.simulate(mv.w);
  draw_simulated(mv.app);
  mv.msg.write("[%d] ", mv.c);
  if (s.err[mv.w] > e_c) {
    mv.msg.write("Contraction %4.1f", beta);
    mv.msg.new_line();
    s.err[mv.w] = e_c;
  } else {
    mv.msg.write("Failed Contraction");
    mv.msg.new_line();
    shrink(mv);
  }
}

// Esc typed during the fit; other keys are read and dropped.
bool esc_typed(Console& con) {
  if (!con.key_waiting()) return false;
  return con.wait_key() == kEsc;
}

}  // namespace

FitResult run_simplex(App& app, int limit, std::FILE* log, StartOffers* offers) {
  Model& m = app.model;
  Simplex& s = m.simplex;
  const int n = m.opt.count;
  FitMessages msg(app.gfx);
  int c = 0;
  bool esc = false;
  RestartPoint restart;
  Step last = Step::InnerContraction;
  bool more = true;
  do {
    ++c;
    // A global fit shows its curves in turn, one per cycle.
    if (app.fit_set) app.fit_set->shown = (c - 1) % static_cast<int>(app.fit_set->curves.size());
    write_fit_table(m, c, log, app.fit_set);
    SimplexMove mv{app, s, msg, n, c, offers, last};
    const double e_r = reflect(mv);
    if (s.err[s.best] > e_r) {
      last = Step::Expansion;
      expand(mv, e_r);
    } else {
      last = s.err[mv.w] > e_r ? Step::OuterContraction : Step::InnerContraction;
      contract(mv, e_r);
    }
    if (offers) offers->withdraw();
    rank_vertices(s, n);
    esc = esc_typed(app.con);
    more = (c < limit || limit == 0) && !esc;
    if (more && simplex_converged(m.opt, s)) more = restart_simplex(app, restart, c, log, msg, offers);
  } while (more);

  single_fit(app, s.best);
  draw_simulated(app);
  const char* ending = esc                         ? "[%d] Esc key pressed."
                       : (c < limit || limit == 0) ? "[%d] Best Fitting Done"
                                                   : "[%d] Maximum number of cycles reached";
  char text[64];
  std::snprintf(text, sizeof text, ending, c);
  msg.write(text);
  if (log) write_fit_table(m, c, log, app.fit_set);
  FitResult result = fit_result(m, text, c, 0);
  if (app.fit_set) result.curves = set_curve_results(*app.fit_set);
  return result;
}

FitResult run_search(App& app, int limit, std::FILE* log, StartOffers* offers) {
  Model& m = app.model;
  Simplex& s = m.simplex;
  const long simulations_before = app.simulations;
  offer_rows(offers, m, 1, m.opt.count);
  s.err[0] = trial(app, offers, 0);
  draw_both(app);
  s.best = s.worst = 0;
  for (int i = 1; i <= m.opt.count; ++i) {
    s.err[i] = trial(app, offers, i);
    if (!(s.err[i] >= s.err[s.best])) s.best = static_cast<int16_t>(i);
    if (s.err[i] > s.err[s.worst]) s.worst = static_cast<int16_t>(i);
  }
  if (offers) offers->withdraw();
  FitResult result = run_simplex(app, limit, log, offers);
  result.simulations = app.simulations - simulations_before;
  result.accuracy = accuracy_note(m.curves.accuracy, m.par.NI);
  if (log && !result.accuracy.empty()) std::fprintf(log, "%s\r\n\r\n", result.accuracy.c_str());
  return result;
}

void finish_fit(App& app, FitResult& result, std::FILE* log) {
  Model& m = app.model;
  // Each value's interval at the best vertex, simulated off the screen.
  const int threads = app.fit_set ? app.fit_set->threads : app.fit_threads;
  result.uncertainty = fit_uncertainty(m, app.fit_set, threads);
  count_same_minimum(result);
  write_starts(result, log);
  write_uncertainty(m.mech, result.uncertainty, log);
  result.verdicts = fit_verdicts(m, app.fit_set, result);
  write_verdicts(result.verdicts, log);
}

FitResult run_fit(App& app, int limit, std::FILE* log) {
  if (app.fit_starts > 1) return run_starts(app, limit, log);
  FitResult result = run_search(app, limit, log);
  finish_fit(app, result, log);
  return result;
}

void best_fit(App& app) {
  // The log is saved as every other file: written beside its name and renamed over an
  // older log only when it is whole, so a full disk, a file-size limit or a fit that
  // never ends keeps the previous log as it was.
  std::unique_ptr<AtomicFile> log_file;
  std::FILE* log = nullptr;
  std::string log_name;
  if (ask_letter(app.con, "Do you want a log file for this Best fit", "YN") == 'Y') {
    std::string name = ask_filename(app.con, EXT_LOG);
    log_file = std::make_unique<AtomicFile>();
    if (!log_file->open(name)) fatal_error("Unable to write log file [%s].", name.c_str());
    log = log_file->file();
    log_name = name;
  }
  const int limit = read_cycle_limit(app.con);
  app.gfx.enter();
  FitResult result = run_fit(app, limit, log);
  // A log that a full disk or a file-size limit cut short is no log: every write
  // left its mark in the stream's error flag, which the commit reports.
  if (log_file) {
    if (!log_file->commit()) fatal_unwritten(log_name);
    // c + 1 tables: one at the start of each cycle, one at the end.
    result.saved_log =
        saved_text(log_name, "fit log, " + counted(result.cycles + 1, "table") + " and the intervals");
  }
  show_fit_result(app, result);
}

}  // namespace zan
