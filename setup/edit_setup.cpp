// The interactive set-up: the mechanism screen, then (unless a best-fit run is left
// with nothing to optimise) the parameter screen; on leaving, the mechanism file is
// stamped and written when "sa" asked for it and always in a best-fit run.
#include "setup/edit_setup.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "app/app.h"
#include "dialog/save_report.h"
#include "files/mechanism_file.h"
#include "setup/screens.h"

namespace zan {

namespace {

// The date as month-day-year and the time of day, two digits each.
void stamp_date_and_time(ExperimentParameters& p) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  auto two = [](int v) { return static_cast<unsigned>(v) % 100u; };
  std::snprintf(p.date, sizeof p.date, "%02u-%02u-%02u", two(local.tm_mon + 1), two(local.tm_mday),
                two(local.tm_year + 1900));
  std::snprintf(p.time, sizeof p.time, "%02u:%02u:%02u", two(local.tm_hour), two(local.tm_min), two(local.tm_sec));
}

}  // namespace

int16_t edit_setup(App& app, std::string& name) {
  Model& m = app.model;
  const int16_t result = mechanism_screen(app, name);
  const bool best_fit_run = !is_simulation_mode(m.mode);
  if (result == SETUP_EXIT && best_fit_run && m.opt.count == 0) return result;
  parameter_screen(app);
  if (result == SETUP_SAVE || best_fit_run) {
    stamp_date_and_time(m.par);
    put_mechanism(m, name);
    report_saved(app.con, name,
                 "mechanism file, " + std::to_string(m.mech.nspecies) + " species, " +
                     counted(m.mech.nredox, "couple") + ", " + counted(m.mech.nchem, "reaction"));
  }
  return result;
}

}  // namespace zan
