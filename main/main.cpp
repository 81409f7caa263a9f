// ZAN: digital simulation of electrochemical experiments.
//
//   zan [--display=auto|terminal|none] [--snapshot DIR] [--figures DIR]
//       [--figure-format svg|png|pdf] [--iupac] [--jobs N] [--max-runs N] [--shard K/N | --merge] [--report-only] [--fit-set SET]
//       [--fit-starts N] [--measurement N] [--cycle N] [--invert-current] [--help] [--version] [FILE]
//   zan --import DATA [--measurement N] [--cycle N] [--invert-current] [-o NAME.sim|NAME.prn]

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <memory>
#include <string>

#include "app/app.h"
#include "base/fatal_error.h"
#include "base/ordered_pool.h"
#include "base/version.h"
#include "fit/fit_starts.h"
#include "files/file_access.h"
#include "import/import_command.h"
#include "main/main_flow.h"
#include "platform/platform.h"
#include "platform/presenters.h"
#include "plot/svg_figure.h"

namespace {

const char kUsage[] =
    "Usage: zan [--display=auto|terminal|none] [--snapshot DIR] [--figures DIR]\n"
    "           [--figure-format svg|png|pdf] [--iupac] [--jobs N] [--max-runs N]\n"
    "           [--shard K/N | --merge] [--report-only] [--fit-set SET]\n"
    "           [--fit-starts N] [--measurement N] [--cycle N] [--invert-current]\n"
    "           [--help] [--version] [FILE]\n"
    "       zan --import DATA [--measurement N] [--cycle N] [--invert-current]\n"
    "           [-o NAME.sim|NAME.prn]\n"
    "\n"
    "Simulates cyclic voltammetry, square-wave voltammetry, chronoamperometry and\n"
    "sampled DC polarography, and fits simulations to measured curves.\n"
    "\n"
    "  FILE             start-up file: .mec mechanism, .sim, .prn or .fit to fit,\n"
    "                   any other extension an M270 data file or an instrument\n"
    "                   export (Gamry, EC-Lab, NOVA, CH Instruments, PalmSens, CSV),\n"
    "                   told by its content; none: ask\n"
    "  --display=KIND   auto (default), terminal, or none (headless: keys from\n"
    "                   standard input, a transcript on standard output)\n"
    "  --snapshot DIR   write the graphics screen to DIR/screen-0001.png, ... each\n"
    "                   time the program waits for a key while it is shown\n"
    "  --figures DIR    write each finished plot as a figure for a paper: DIR/NAME.svg\n"
    "                   beside a saved NAME.sim or NAME.prn, else DIR/figure-0001.svg, ...,\n"
    "                   with a caption naming the file, technique, cycle and fitted values\n"
    "  --figure-format F  svg (default), png or pdf (png and pdf where ZAN was built\n"
    "                   with librsvg and cairo)\n"
    "  --iupac          the IUPAC orientation in plots and figures: potentials rising\n"
    "                   to the right, anodic currents up\n"
    "  --jobs N         run the simulations of an analysis grid on N threads\n"
    "                   (default: every core the process may use), the curves\n"
    "                   of a global fit (default: one thread per curve) and the\n"
    "                   starts of a fit (default: every core)\n"
    "  --max-runs N     refuse an analysis grid of more than N simulations\n"
    "                   (default 100000)\n"
    "  --fit-set SET    fit one mechanism to every curve listed in the fit-set file\n"
    "                   SET at once (see the README), instead of a start-up file\n"
    "  --fit-starts N   run each fit from N starts spread around the one typed, at\n"
    "                   once on the worker threads, and keep the best (1 to 64,\n"
    "                   default 1; \"ms N\" on the mechanism screen sets it too)\n"
    "  --import DATA    read an instrument export, print the experiment found and,\n"
    "                   with -o, write it as a simulation (.sim) or ASCII (.prn) file\n"
    "  --measurement N  the measurement of an export that holds several (a PalmSens\n"
    "                   session, a Gamry file of tables recorded apart) to import\n"
    "                   (default: the last; the import lists them)\n"
    "  --cycle N        the cycle of an export to import, with --import or an export\n"
    "                   given as FILE (default: the last complete one)\n"
    "  --invert-current the export writes reductions positive (most write oxidations\n"
    "                   positive, the opposite of ZAN's plots)\n"
    "  -o NAME          with --import: the file to write, NAME.sim or NAME.prn\n"
    "  --shard K/N      run shard K (0 <= K < N) of the analysis grid of FILE, headless,\n"
    "                   into logout.K-of-N and its own l%07d.sim files\n"
    "  --merge          write logout from the partial reports of every shard of FILE\n"
    "                   in the current folder\n"
    "  --report-only    run an analysis grid without writing its l%07d.sim files\n"
    "  --               the next argument is FILE, even when it begins with -\n"
    "  -h, --help       this text\n"
    "  -V, --version    the version\n";

struct Options {
  zan::DisplayKind display = zan::DisplayKind::Auto;
  std::string snapshot_dir;
  std::string figures_dir;
  zan::FigureFormat figure_format = zan::FigureFormat::Svg;
  bool iupac = false;
  bool have_file = false;
  std::string file;
  zan::GridOptions grid;
  bool import = false;  // --import DATA: convert without the console
  zan::ImportCommand import_command;
  std::string fit_set;
  int fit_starts = 1;  // --fit-starts N
};

// The value of "--name V" or "--name=V" at argv[i]; i moves past it. False when
// argv[i] is not that option; a missing value is reported through *missing.
bool option_value(int argc, char** argv, int& i, const char* name, const char*& value,
                  bool& missing) {
  const size_t n = std::strlen(name);
  const char* a = argv[i];
  if (std::strncmp(a, name, n) != 0 || (a[n] != '\0' && a[n] != '=')) return false;
  missing = false;
  if (a[n] == '=') {
    value = a + n + 1;
  } else if (i + 1 < argc) {
    value = argv[++i];
  } else {
    missing = true;
  }
  return true;
}

// A whole decimal number from lo to hi, nothing after it.
bool whole_number(const char* text, unsigned long long lo, unsigned long long hi,
                  unsigned long long& out) {
  if (text[0] < '0' || text[0] > '9') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

// Returns -1 to go on, or the exit status.
int parse_options(int argc, char** argv, Options& o) {
  bool options_end = false;  // after "--" every argument is a file name
  // The start-up file: one at most.
  const auto take_file = [&o](const char* name) {
    if (o.have_file) {
      std::fprintf(stderr, "zan: only one start-up file may be given\n%s", kUsage);
      return false;
    }
    o.have_file = true;
    o.file = name;
    return true;
  };
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!options_end && std::strcmp(a, "--") == 0) {
      options_end = true;
      continue;
    }
    if (options_end) {
      if (!take_file(a)) return 2;
      continue;
    }
    if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(a, "--version") == 0 || std::strcmp(a, "-V") == 0) {
      std::puts("ZAN " ZAN_VERSION_TEXT);
      return 0;
    }
    if (std::strncmp(a, "--display=", 10) == 0) {
      const char* v = a + 10;
      if (std::strcmp(v, "auto") == 0) {
        o.display = zan::DisplayKind::Auto;
      } else if (std::strcmp(v, "terminal") == 0) {
        o.display = zan::DisplayKind::Terminal;
      } else if (std::strcmp(v, "none") == 0) {
        o.display = zan::DisplayKind::None;
      } else {
        std::fprintf(stderr, "zan: unknown display '%s'\n%s", v, kUsage);
        return 2;
      }
      continue;
    }
    if (std::strcmp(a, "--snapshot") == 0 || std::strncmp(a, "--snapshot=", 11) == 0) {
      if (a[10] == '=') {
        o.snapshot_dir = a + 11;
      } else if (i + 1 < argc) {
        o.snapshot_dir = argv[++i];
      } else {
        std::fprintf(stderr, "zan: --snapshot needs a folder\n%s", kUsage);
        return 2;
      }
      // "--snapshot=" or an empty word would quietly mean no snapshots at all.
      if (o.snapshot_dir.empty()) {
        std::fprintf(stderr, "zan: --snapshot needs a folder\n%s", kUsage);
        return 2;
      }
      continue;
    }
    const char* value = nullptr;
    bool missing = false;
    unsigned long long number = 0;
    if (option_value(argc, argv, i, "--figures", value, missing)) {
      // An empty name would quietly mean no figures at all.
      if (missing || *value == '\0') {
        std::fprintf(stderr, "zan: --figures needs a folder\n%s", kUsage);
        return 2;
      }
      o.figures_dir = value;
      continue;
    }
    if (option_value(argc, argv, i, "--figure-format", value, missing)) {
      const std::string f = missing ? "" : value;
      if (f != "svg" && f != "png" && f != "pdf") {
        std::fprintf(stderr, "zan: --figure-format is svg, png or pdf\n%s", kUsage);
        return 2;
      }
      o.figure_format = f == "png" ? zan::FigureFormat::Png : f == "pdf" ? zan::FigureFormat::Pdf
                                                                       : zan::FigureFormat::Svg;
      if (!zan::figure_format_available(o.figure_format)) {
        std::fprintf(stderr, "zan: %s figures need librsvg and cairo, which this build lacks "
                     "(tools/setup.sh figures, then build again)\n", f.c_str());
        return 2;
      }
      continue;
    }
    if (std::strcmp(a, "--iupac") == 0) {
      o.iupac = true;
      continue;
    }
    if (option_value(argc, argv, i, "--import", value, missing) ||
        option_value(argc, argv, i, "-o", value, missing)) {
      if (missing) {
        std::fprintf(stderr, "zan: %s needs a file name\n%s", a, kUsage);
        return 2;
      }
      if (a[1] == 'o') {
        o.import_command.output = value;
      } else {
        o.import = true;
        o.import_command.data = value;
      }
      continue;
    }
    if (option_value(argc, argv, i, "--measurement", value, missing)) {
      if (missing || !whole_number(value, 1, 32767, number)) {
        std::fprintf(stderr, "zan: --measurement needs a measurement number from 1\n%s", kUsage);
        return 2;
      }
      o.import_command.options.measurement = static_cast<int>(number);
      continue;
    }
    if (option_value(argc, argv, i, "--cycle", value, missing)) {
      if (missing || !whole_number(value, 1, 32767, number)) {
        std::fprintf(stderr, "zan: --cycle needs a cycle number from 1\n%s", kUsage);
        return 2;
      }
      o.import_command.options.cycle = static_cast<int>(number);
      continue;
    }
    if (std::strcmp(a, "--invert-current") == 0) {
      o.import_command.options.invert_current = true;
      continue;
    }
    if (option_value(argc, argv, i, "--jobs", value, missing)) {
      if (missing || !whole_number(value, 1, zan::MAX_WORKER_THREADS, number)) {
        std::fprintf(stderr, "zan: --jobs needs a number of threads from 1 to %d\n%s",
                     zan::MAX_WORKER_THREADS, kUsage);
        return 2;
      }
      o.grid.jobs = static_cast<int>(number);
      continue;
    }
    if (option_value(argc, argv, i, "--fit-starts", value, missing)) {
      if (missing || !whole_number(value, 1, zan::MAX_FIT_STARTS, number)) {
        std::fprintf(stderr, "zan: --fit-starts needs a number of starts from 1 to %d\n%s", zan::MAX_FIT_STARTS,
                     kUsage);
        return 2;
      }
      o.fit_starts = static_cast<int>(number);
      continue;
    }
    if (option_value(argc, argv, i, "--max-runs", value, missing)) {
      if (missing || !whole_number(value, 1, UINT64_MAX, number)) {
        std::fprintf(stderr, "zan: --max-runs needs a number of simulations above 0\n%s", kUsage);
        return 2;
      }
      o.grid.max_runs = number;
      continue;
    }
    if (option_value(argc, argv, i, "--shard", value, missing)) {
      unsigned long long k = 0, n = 0;
      int used = 0;
      if (missing || std::sscanf(value, "%llu/%llu%n", &k, &n, &used) != 2 || value[used] != '\0' ||
          value[0] < '0' || value[0] > '9' || n == 0 || n > 1000000 || k >= n) {
        std::fprintf(stderr, "zan: --shard needs K/N with 0 <= K < N <= 1000000\n%s", kUsage);
        return 2;
      }
      o.grid.shard = static_cast<int>(k);
      o.grid.shards = static_cast<int>(n);
      continue;
    }
    if (std::strcmp(a, "--merge") == 0) {
      o.grid.merge = true;
      continue;
    }
    if (std::strcmp(a, "--report-only") == 0) {
      o.grid.write_curves = false;
      continue;
    }
    if (option_value(argc, argv, i, "--fit-set", value, missing)) {
      if (missing || value[0] == '\0') {
        std::fprintf(stderr, "zan: --fit-set needs a fit-set file\n%s", kUsage);
        return 2;
      }
      o.fit_set = value;
      continue;
    }
    if (a[0] == '-' && a[1] == '-') {
      std::fprintf(stderr, "zan: unknown option '%s'\n%s", a, kUsage);
      return 2;
    }
    if (!take_file(a)) return 2;
  }
  if (o.have_file && !o.fit_set.empty()) {
    std::fprintf(stderr, "zan: --fit-set and a start-up file exclude each other\n%s", kUsage);
    return 2;
  }
  if (!o.import_command.output.empty()) {
    const zan::FileKind kind = zan::kind_of(o.import_command.output);
    if (!o.import) {
      std::fprintf(stderr, "zan: -o goes with --import\n%s", kUsage);
      return 2;
    }
    if (kind != zan::FileKind::Sim && kind != zan::FileKind::Ascii) {
      std::fprintf(stderr, "zan: -o needs a name ending in .sim or .prn, not '%s'\n%s",
                   o.import_command.output.c_str(), kUsage);
      return 2;
    }
  }
  if (o.import && o.have_file) {
    std::fprintf(stderr, "zan: --import takes no start-up file\n%s", kUsage);
    return 2;
  }
  if (o.grid.merge && o.grid.shards > 0) {
    std::fprintf(stderr, "zan: --shard and --merge exclude each other\n%s", kUsage);
    return 2;
  }
  if ((o.grid.merge || o.grid.shards > 0) && !o.have_file) {
    std::fprintf(stderr, "zan: --shard and --merge need a mechanism FILE\n%s", kUsage);
    return 2;
  }
  // A shard or a merge runs unattended (a batch job): nothing to show, no key to read.
  if (o.grid.merge || o.grid.shards > 0) o.display = zan::DisplayKind::None;
  if (o.import && !o.fit_set.empty()) {
    std::fprintf(stderr, "zan: --import and --fit-set exclude each other\n%s", kUsage);
    return 2;
  }
  return -1;
}

}  // namespace

// The snapshot (or figure) folder is made when missing; a folder that cannot be
// written is refused before the session starts rather than losing every picture
// silently.
bool snapshot_dir_usable(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return std::filesystem::is_directory(dir, ec) && ::access(dir.c_str(), W_OK) == 0;
}

int main(int argc, char** argv) {
  Options options;
  int status = parse_options(argc, argv, options);
  if (status >= 0) return status;
  if (options.import) {
    try {
      return zan::run_import(options.import_command, stdout);
    } catch (const zan::FatalError& e) {
      std::fflush(stdout);
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
  }
  if (!options.snapshot_dir.empty() && !snapshot_dir_usable(options.snapshot_dir)) {
    std::fprintf(stderr, "zan: cannot write snapshots to '%s'\n", options.snapshot_dir.c_str());
    return 2;
  }

  if (!options.figures_dir.empty() && !snapshot_dir_usable(options.figures_dir)) {
    std::fprintf(stderr, "zan: cannot write figures to '%s'\n", options.figures_dir.c_str());
    return 2;
  }

  // Past a file-size limit a write fails (EFBIG) and is reported like a full disk,
  // instead of the signal ending the program with nothing said.
  std::signal(SIGXFSZ, SIG_IGN);

  auto platform = std::make_unique<zan::Platform>();
  std::unique_ptr<zan::Presenter> presenter;
  try {
    presenter = zan::make_presenter(options.display, *platform);
  } catch (const zan::FatalError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  platform->attach(presenter.get());
  platform->console.set_snapshot_dir(options.snapshot_dir);

  auto app = std::make_unique<zan::App>(*platform);
  app->figures_dir = options.figures_dir;
  app->figure_format = options.figure_format;
  app->plot_scale.iupac = options.iupac;
  app->fit_starts = options.fit_starts;
  app->fit_threads = options.grid.jobs;
  try {
    status = zan::main_flow(*app, options.have_file, options.file, options.grid,
                            options.import_command.options, options.fit_set);
  } catch (const zan::FatalError& e) {
    platform->graphics.leave();
    platform->console.text_color(zan::kLightRed);
    platform->console.put_text(e.what());
    platform->console.put_text("\n\n\r");
    status = e.status;
  }
  presenter->finish();
  return status;
}
