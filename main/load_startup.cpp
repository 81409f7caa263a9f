// Loading by the start-up name's kind: the mechanism typed or read, or the measured
// curve (M270, ASCII, simulation file or instrument export) with its companions, the
// best-fit file and the mechanism, offered before it.
#include "main/load_startup.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/app.h"
#include "base/fatal_error.h"
#include "dialog/prompts.h"
#include "files/curve_file.h"
#include "files/file_access.h"
#include "files/fit_file.h"
#include "files/m270_file.h"
#include "files/mechanism_file.h"
#include "import/import_curve.h"
#include "import/read_measured.h"
#include "setup/input_mechanism.h"

namespace zan {

namespace {

// An experimental-data file that cannot be read is refused with its reader's message
// before the companions are offered: nobody should type a mechanism for nothing.
void require_readable(const std::string& path, const char* message) {
  std::FILE* f = open_for_reading(path);
  if (!f) fatal_error(message, path.c_str());
  std::fclose(f);
}

// An instrument export at start-up: read and its experiment found before the
// companions are offered (a file that cannot be imported is refused at once, and the
// programme found is shown), applied after them on the settings they brought. True
// when a best-fit file was loaded.
bool load_export(App& app, const std::string& path, std::string& companion, const std::string& bytes,
                 const ImportOptions& options) {
  Model& m = app.model;
  const MeasuredCurve curve = parse_measured(bytes, path, options.measurement);
  const ImportedCurve found = import_curve(curve, options, m.par, path);
  app.con.print("%s data file [%s]: %d rows, %s.\r\n", format_name(curve.format), path.c_str(),
                static_cast<int>(curve.rows()), found.cycles_text.c_str());
  for (const std::string& line : found.report) app.con.print("  %s\r\n", line.c_str());
  const bool fit_loaded = load_companion(app, companion);
  // Values the file does not state come from the settings just loaded: the lines that
  // changed with them are shown again.
  const ImportedCurve imported = import_curve(curve, options, m.par, path);
  for (const std::string& line : imported.report)
    if (std::find(found.report.begin(), found.report.end(), line) == found.report.end())
      app.con.print("  %s\r\n", line.c_str());
  apply_import(imported, m.par, m.curves);
  return fit_loaded;
}

}  // namespace

bool load_companion(App& app, std::string& mechanism_name, const DataCheck& check) {
  std::string fit_name = with_extension(mechanism_name, ".fit");
  if (offer_file(app.con, fit_name)) {
    get_fit(app.model, fit_name);
    get_mechanism(app.model, mechanism_name);
    return true;
  }
  if (offer_file(app.con, mechanism_name)) {
    get_mechanism(app.model, mechanism_name);
  } else {
    // Nothing was loaded, so a scratch model is in the state the real read will find:
    // the data file is read into it first, and a file that cannot be loaded is
    // refused before anybody types a mechanism for it.
    if (check) {
      auto scratch = std::make_unique<Model>();
      check(*scratch);
    }
    input_mechanism(app.con, app.model);
  }
  return false;
}

Loaded load_by_kind(App& app, const std::string& startup_name, std::string& companion,
                    const ImportOptions& import_options) {
  Model& m = app.model;
  Loaded l;
  switch (m.mode) {
    case FileKind::Keyboard: input_mechanism(app.con, m); break;
    case FileKind::Mechanism:
      l.entries = get_mechanism(m, startup_name);
      l.analysis_entries = l.entries > 0;
      break;
    case FileKind::M270: {
      // Any other extension: an M270 file when its title says so, otherwise an
      // instrument export told by its content.
      require_readable(startup_name, "Unable to read M270 file [%s].");
      std::string bytes;
      if (!read_whole_file(startup_name, bytes))
        fatal_error("Unable to read M270 file [%s].", startup_name.c_str());
      if (detect_data_format(bytes) == DataFormat::M270) {
        l.fit_state_loaded = load_companion(app, companion, [&](Model& s) { get_m270(s, startup_name); });
        get_m270(m, startup_name);
      } else {
        l.fit_state_loaded = load_export(app, startup_name, companion, bytes, import_options);
      }
      break;
    }
    case FileKind::Fit:
      // A missing best-fit file is named as such, not as its companion mechanism.
      require_readable(startup_name, "Unable to read fit-file [%s].");
      get_mechanism(m, companion);
      get_fit(m, startup_name);
      break;
    case FileKind::Ascii:
      require_readable(startup_name, "Unable to read ASCII file [%s].");
      l.fit_state_loaded = load_companion(app, companion, [&](Model& s) { get_ascii(s, startup_name); });
      get_ascii(m, startup_name);
      break;
    case FileKind::Sim:
      require_readable(startup_name, "Unable to read simulation file [%s].");
      l.fit_state_loaded = load_companion(app, companion, [&](Model& s) { get_sim(s, startup_name); });
      get_sim(m, startup_name);
      break;
  }
  return l;
}

}  // namespace zan
