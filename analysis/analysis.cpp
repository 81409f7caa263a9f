#include "analysis/analysis.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "analysis/peak_analysis.h"
#include "app/app.h"
#include "base/fatal_error.h"
#include "engine/simulation.h"
#include "files/curve_file.h"
#include "files/file_io.h"
#include "files/mechanism_file.h"
#include "model/keywords.h"

namespace zan {

namespace {

const char kReport[] = "logout";
constexpr double kLn10 = 2.30258509299;
constexpr double kFaradayOverR = 11.6045035066;  // F/R, kelvin per millivolt

// Report column of each analysis keyword: value format, header and rule texts of the
// same width.
struct Column {
  const char* format;
  const char* header;
  const char* rule;
};
const Column kColumns[MAX_ANALYSIS] = {
    {"%2.0f", "SI", "--"},
    {"%3.0f", " NI", "---"},
    {"%3.0f", " PH", "---"},
    {"%7.3f", "     SR", "-------"},
    {"%7.1f", "     FR", "-------"},
    {"%12.5E", "      ST (s)", "------------"},
    {"%7.1f", "     TE", "-------"},
    {"%5.0f", "    E", "-----"},
    {"%12.5E", "          Ke", "------------"},
    {"%8.5f", "       \xE0", "--------"},
    {"%12.5E", "          Kf", "------------"},
    {"%12.5E", "          Kb", "------------"},
    {"%10.4f", "  log Ke\xFB\xE7", "----------"},
    {"%10.4f", "  log Ke\xFB\xEA", "----------"},
    {"%12.5f", "log (Kf+Kb)\xE7", "------------"},
    {"%12.5f", "log (Kf+Kb)\xEA", "------------"},
    {"%10.4G", "     C    ", "----------"},
    {"%10.4E", "     D    ", "----------"},
};

int16_t truncate16(double v) {
  double t = std::trunc(v);
  if (!(t >= -32768 && t <= 32767)) t = t > 0 ? 32767 : -32768;
  return static_cast<int16_t>(t);
}

// The numerator of the dimensionless heterogeneous rate: Ke scaled by the diffusion
// coefficients of both forms, weighted by the transfer coefficient.
double rate_numerator(const Mechanism& mech, const RedoxCouple& rc, double v) {
  const double a = rc.alpha;
  const double dox = mech.D[rc.Ox - 1], dred = mech.D[rc.Red - 1];
  return std::exp(0.5 * ((1 - a) * std::log(dox) + a * std::log(dred)) + v * kLn10);
}

// Every item must address an existing couple, reaction or species.
bool item_valid(const Model& m, const AnalysisEntry& a) {
  if (a.keyword < 0 || a.keyword >= MAX_ANALYSIS) return false;
  if (a.keyword <= 6) return true;
  if (a.item < 0) return false;
  switch (a.keyword) {
    case 10: case 11: case 14: case 15:
      return a.item < m.mech.nchem && (a.keyword != 15 || a.item < m.mech.nredox);
    case 16: case 17:
      return a.item < m.mech.nspecies;
    default: {
      if (a.item >= m.mech.nredox) return false;
      const RedoxCouple& rc = m.mech.redox[a.item];
      return rc.Ox >= 1 && rc.Ox <= m.mech.nspecies && rc.Red >= 1 && rc.Red <= m.mech.nspecies;
    }
  }
}

std::string format_value(const AnalysisEntry& a) {
  char buf[64];
  std::snprintf(buf, sizeof buf, kColumns[a.keyword].format, a.current);
  return buf;
}

// Writes a line to the report (CR LF) and to the screen.
void emit(App& app, std::FILE* report, const std::string& line) {
  std::fputs(line.c_str(), report);
  std::fputs("\r\n", report);
  app.con.put_text(line);
  app.con.put_text("\r\n");
}

// One simulation of the series; analysis runs draw nothing.
void simulate(App& app) {
  std::unique_ptr<Mechanism> copy = copy_mechanism(app.model.mech, "Do_Analysis");
  SimRun run = app.sim_run(copy.get(), nullptr);
  Do_Simul(run);
}

}  // namespace

void apply_analysis_entry(Model& m, int k) {
  const AnalysisEntry& a = m.analysis[k];
  ExperimentParameters& p = m.par;
  const double v = a.current;
  switch (a.keyword) {
    case 0: p.SI = truncate16(v); break;
    case 1: p.NI = truncate16(v); break;
    case 2: p.PH = truncate16(v); break;
    case 3: p.SR = v; break;
    case 4: p.FR = v; break;
    case 5:
      p.ST = v;
      p.SR = p.SI / (p.ST * 1000);
      p.FR = 1 / p.ST;
      break;
    case 6: p.TE = static_cast<float>(v); break;
    case 7: m.mech.redox[a.item].E = truncate16(v); break;
    case 8: m.mech.redox[a.item].Ke = v; break;
    case 9: m.mech.redox[a.item].alpha = v; break;
    case 10: m.mech.chem[a.item].Kf = v; break;
    case 11: m.mech.chem[a.item].Kb = v; break;
    case 12: {
      RedoxCouple& rc = m.mech.redox[a.item];
      rc.Ke = rate_numerator(m.mech, rc, v) / std::sqrt(p.ST);
      break;
    }
    case 13: {
      RedoxCouple& rc = m.mech.redox[a.item];
      rc.Ke = rate_numerator(m.mech, rc, v) * std::sqrt(rc.n * p.SI * kFaradayOverR / (p.TE * p.ST));
      break;
    }
    case 14:
    case 15: {
      ChemicalReaction& r = m.mech.chem[a.item];
      const double tenv = std::exp(v * kLn10);
      const double f = a.keyword == 14
                           ? tenv / ((r.Kf + r.Kb) * p.ST)
                           : tenv * p.SI * m.mech.redox[a.item].n * kFaradayOverR /
                                 (p.TE * p.ST * (r.Kf + r.Kb));
      r.Kf *= f;
      r.Kb *= f;
      break;
    }
    case 16: m.conc[a.item] = v; break;
    case 17: m.mech.D[a.item] = static_cast<float>(v); break;
    default: break;
  }
  if (p.technique == Technique::CV || p.technique == Technique::SDC) {
    p.ST = p.SI / (p.SR * 1000);
  } else if (p.technique == Technique::SWV) {
    p.ST = 1 / p.FR;
  }
}

void Do_Analysis(App& app, int count) {
  Model& m = app.model;
  if (count > MAX_ANALYSIS) count = MAX_ANALYSIS;
  for (int k = 0; k < count; ++k) {
    const AnalysisEntry& a = m.analysis[k];
    if (!item_valid(m, a)) {
      const bool known = a.keyword >= 0 && a.keyword < MAX_ANALYSIS;
      fatal_error("Wrong Analysis entry [%s].", known ? AnalysisKeywords[a.keyword] : "?");
    }
  }
  app.con.clear_screen();
  put_mechanism(m, kReport);
  std::FILE* report = std::fopen(kReport, "ab");
  if (!report) fatal_error("Cannot append [%s] file in Analyse mode", kReport);
  FileCloser closer{report};

  std::fputs("Analysis\r\n", report);
  for (int k = 0; k < count; ++k) {
    const AnalysisEntry& a = m.analysis[k];
    if (a.keyword <= 6) {
      std::fprintf(report, "%s %g %g %g\r\n", AnalysisKeywords[a.keyword], a.first, a.last, a.step);
    } else {
      std::fprintf(report, "%s %d %g %g %g\r\n", AnalysisKeywords[a.keyword], a.item + 1, a.first,
                   a.last, a.step);
    }
  }
  std::fputs("\r\n\r\nStarting Analyse mode...\r\n\r\n", report);

  std::string header, rule;
  for (int k = 0; k < count; ++k) {
    if (k > 0) {
      header += ' ';
      rule += ' ';
    }
    header += kColumns[m.analysis[k].keyword].header;
    rule += kColumns[m.analysis[k].keyword].rule;
  }
  for (int l = 0; l < m.mech.nredox; ++l) {
    header += couple_header(m.par.technique, l);
    rule += couple_rule(m.par.technique);
  }
  emit(app, report, header);
  emit(app, report, rule);

  m.mode = FileKind::M270;  // simulate without drawing
  for (int k = 0; k < count; ++k) m.analysis[k].current = m.analysis[k].first;
  int files = 0;
  for (;;) {
    m.par.NI = 1;
    for (int k = 0; k < count; ++k) apply_analysis_entry(m, k);
    m.par.NP = count_points(m.par);
    std::string row;
    for (int k = 0; k < count; ++k) {
      if (k > 0) row += ' ';
      row += format_value(m.analysis[k]);
    }
    if (m.par.NP > MAX_POINTS) {
      // The curve arrays hold MAX_POINTS points: this combination is skipped.
      char note[80];
      std::snprintf(note, sizeof note, " Too many points (%d): not simulated.", m.par.NP);
      row += note;
    } else if (m.par.NP < 1) {
      row += " No points: not simulated.";  // a CA step time of 0 or less
    } else {
      simulate(app);
      char name[32];
      std::snprintf(name, sizeof name, "l%07d.sim", ++files);
      put_curve(m, name);
      for (int l = 0; l < m.mech.nredox; ++l) row += couple_values(m.curves, m.par, m.mech.nredox, l);
    }
    emit(app, report, row);
    std::fflush(report);

    int j = 0;
    for (; j < count; ++j) {
      AnalysisEntry& a = m.analysis[j];
      a.current += a.step;
      bool finished = false;
      if (app.con.key_waiting()) {
        if (app.con.read_key() == 0) app.con.read_key();
        finished = true;
      }
      if (!finished && a.current <= a.last) break;
      a.current = a.first;
    }
    if (j == count) break;
  }
}

}  // namespace zan
