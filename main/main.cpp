// ZAN: digital simulation of electrochemical experiments.
//
//   zan [--display=auto|terminal|none] [--snapshot DIR] [--figures DIR]
//       [--figure-format svg|png|pdf] [--iupac] [--jobs N] [--max-runs N] [--shard K/N | --merge] [--report-only]
//       [--fit-set SET]
//       [--fit-starts N] [--measurement N] [--cycle N] [--invert-current] [--help] [--version] [FILE]
//   zan --import DATA [--measurement N] [--cycle N] [--invert-current] [-o NAME.sim|NAME.prn]

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/app.h"
#include "base/fatal_error.h"
#include "base/ordered_pool.h"
#include "base/version.h"
#include "files/file_access.h"
#include "fit/fit_starts.h"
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
    "                   starts of a fit (default: one per start)\n"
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

// parse_options: the command line was read and the program goes on.
constexpr int kGoOn = -1;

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
  int fit_starts = 1;     // --fit-starts N
  bool answered = false;  // --help or --version printed: the program ends there
};

// A whole decimal number from lo to hi, nothing after it.
bool whole_number(const char* text, unsigned long long lo, unsigned long long hi, unsigned long long& out) {
  if (text[0] < '0' || text[0] > '9') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

// What the program says on standard error when it cannot follow its command line.
std::string usage_error(const std::string& what) { return "zan: " + what + "\n" + kUsage; }

// What an option does with its value: nullptr for a flag, and for a value missing at
// the end of the command line. Returns what to say on standard error when it refuses
// the value, "" when it takes it.
using Take = std::function<std::string(const char* value)>;

Take set(bool& flag, bool to = true) {
  return [&flag, to](const char*) {
    flag = to;
    return std::string();
  };
}

// A whole number from lo to hi; need says what the option wants.
template <typename Field>
Take number_into(Field& field, unsigned long long lo, unsigned long long hi, std::string need) {
  return [&field, lo, hi, need](const char* value) {
    unsigned long long number = 0;
    if (!value || !whole_number(value, lo, hi, number)) return usage_error(need);
    field = static_cast<Field>(number);
    return std::string();
  };
}

// A name, which may be empty.
Take name_into(std::string& field, std::string need) {
  return [&field, need](const char* value) {
    if (!value) return usage_error(need);
    field = value;
    return std::string();
  };
}

// A name that is not empty: an empty one would quietly mean none at all.
Take folder_into(std::string& field, std::string need) {
  return [&field, need](const char* value) {
    if (!value || *value == '\0') return usage_error(need);
    field = value;
    return std::string();
  };
}

std::string take_display(const char* value, Options& o) {
  if (std::strcmp(value, "auto") == 0) {
    o.display = zan::DisplayKind::Auto;
  } else if (std::strcmp(value, "terminal") == 0) {
    o.display = zan::DisplayKind::Terminal;
  } else if (std::strcmp(value, "none") == 0) {
    o.display = zan::DisplayKind::None;
  } else {
    return usage_error(std::string("unknown display '") + value + "'");
  }
  return "";
}

std::string take_figure_format(const char* value, Options& o) {
  const std::string f = value ? value : "";
  if (f != "svg" && f != "png" && f != "pdf") return usage_error("--figure-format is svg, png or pdf");
  o.figure_format = f == "png"   ? zan::FigureFormat::Png
                    : f == "pdf" ? zan::FigureFormat::Pdf
                                 : zan::FigureFormat::Svg;
  if (!zan::figure_format_available(o.figure_format)) {
    return "zan: " + f +
           " figures need librsvg and cairo, which this build lacks (tools/setup.sh figures, then "
           "build again)\n";
  }
  return "";
}

std::string take_shard(const char* value, Options& o) {
  unsigned long long k = 0, n = 0;
  int used = 0;
  if (!value || std::sscanf(value, "%llu/%llu%n", &k, &n, &used) != 2 || value[used] != '\0' || value[0] < '0' ||
      value[0] > '9' || n == 0 || n > 1000000 || k >= n) {
    return usage_error("--shard needs K/N with 0 <= K < N <= 1000000");
  }
  o.grid.shard = static_cast<int>(k);
  o.grid.shards = static_cast<int>(n);
  return "";
}

std::string answer(Options& o, const char* text) {
  std::fputs(text, stdout);
  o.answered = true;
  return "";
}

// How an option takes its value.
enum class Form {
  Flag,      // "--merge": none
  Value,     // "--jobs N" or "--jobs=N"
  Attached,  // "--display=KIND" only
};

struct Option {
  const char* name;
  const char* alias;  // another spelling, or nullptr
  Form form;
  Take take;
};

// Every option of the command line, taking its value into o. A new option is one line
// here (and its lines in kUsage and the README); what it may not be combined with goes
// to check_combinations.
std::vector<Option> option_table(Options& o) {
  zan::ImportOptions& import = o.import_command.options;
  const std::string threads = std::to_string(zan::MAX_WORKER_THREADS);
  const std::string starts = std::to_string(zan::MAX_FIT_STARTS);
  return {
      {"--help", "-h", Form::Flag, [&o](const char*) { return answer(o, kUsage); }},
      {"--version", "-V", Form::Flag, [&o](const char*) { return answer(o, "ZAN " ZAN_VERSION_TEXT "\n"); }},
      {"--display", nullptr, Form::Attached, [&o](const char* v) { return take_display(v, o); }},
      {"--snapshot", nullptr, Form::Value, folder_into(o.snapshot_dir, "--snapshot needs a folder")},
      {"--figures", nullptr, Form::Value, folder_into(o.figures_dir, "--figures needs a folder")},
      {"--figure-format", nullptr, Form::Value, [&o](const char* v) { return take_figure_format(v, o); }},
      {"--iupac", nullptr, Form::Flag, set(o.iupac)},
      {"--import", nullptr, Form::Value,
       [&o, data = name_into(o.import_command.data, "--import needs a file name")](const char* v) {
         o.import = true;
         return data(v);
       }},
      {"-o", nullptr, Form::Value, name_into(o.import_command.output, "-o needs a file name")},
      {"--measurement", nullptr, Form::Value,
       number_into(import.measurement, 1, 32767, "--measurement needs a measurement number from 1")},
      {"--cycle", nullptr, Form::Value,
       number_into(import.cycle, 1, 32767, "--cycle needs a cycle number from 1")},
      {"--invert-current", nullptr, Form::Flag, set(import.invert_current)},
      {"--jobs", nullptr, Form::Value,
       number_into(o.grid.jobs, 1, zan::MAX_WORKER_THREADS,
                   "--jobs needs a number of threads from 1 to " + threads)},
      {"--fit-starts", nullptr, Form::Value,
       number_into(o.fit_starts, 1, zan::MAX_FIT_STARTS,
                   "--fit-starts needs a number of starts from 1 to " + starts)},
      {"--max-runs", nullptr, Form::Value,
       number_into(o.grid.max_runs, 1, UINT64_MAX, "--max-runs needs a number of simulations above 0")},
      {"--shard", nullptr, Form::Value, [&o](const char* v) { return take_shard(v, o); }},
      {"--merge", nullptr, Form::Flag, set(o.grid.merge)},
      {"--report-only", nullptr, Form::Flag, set(o.grid.write_curves, false)},
      {"--fit-set", nullptr, Form::Value, folder_into(o.fit_set, "--fit-set needs a fit-set file")},
  };
}

// The option of the table that argv[i] spells, with its value; i moves past a value
// given as the next argument. nullptr when argv[i] is none of them.
const Option* find_option(const std::vector<Option>& table, int argc, char** argv, int& i, const char*& value) {
  const char* a = argv[i];
  for (const Option& option : table) {
    for (const char* name : {option.name, option.alias}) {
      if (!name) continue;
      const size_t n = std::strlen(name);
      if (std::strncmp(a, name, n) != 0) continue;
      const bool attached = a[n] == '=';
      const bool alone = a[n] == '\0';
      switch (option.form) {
        case Form::Flag:
          if (!alone) continue;
          value = nullptr;
          return &option;
        case Form::Attached:
          if (!attached) continue;
          value = a + n + 1;
          return &option;
        case Form::Value:
          if (!attached && !alone) continue;
          value = attached ? a + n + 1 : i + 1 < argc ? argv[++i] : nullptr;
          return &option;
      }
    }
  }
  return nullptr;
}

// The combinations of options that cannot be followed, once every option is read:
// kExitUsage with the reason said, or kGoOn.
int check_combinations(const Options& o) {
  const auto refuse = [](const char* what) {
    std::fputs(usage_error(what).c_str(), stderr);
    return zan::kExitUsage;
  };
  if (o.have_file && !o.fit_set.empty()) return refuse("--fit-set and a start-up file exclude each other");
  if (!o.import_command.output.empty()) {
    if (!o.import) return refuse("-o goes with --import");
    const zan::FileKind kind = zan::kind_of(o.import_command.output);
    if (kind != zan::FileKind::Sim && kind != zan::FileKind::Ascii) {
      const std::string what = "-o needs a name ending in .sim or .prn, not '" + o.import_command.output + "'";
      return refuse(what.c_str());
    }
  }
  if (o.import && o.have_file) return refuse("--import takes no start-up file");
  if (o.grid.merge && o.grid.shards > 0) return refuse("--shard and --merge exclude each other");
  if ((o.grid.merge || o.grid.shards > 0) && !o.have_file)
    return refuse("--shard and --merge need a mechanism FILE");
  if (o.import && !o.fit_set.empty()) return refuse("--import and --fit-set exclude each other");
  return kGoOn;
}

// Reads the command line into o: kGoOn, or the status the program ends with at once.
int parse_options(int argc, char** argv, Options& o) {
  const std::vector<Option> table = option_table(o);
  bool options_end = false;  // after "--" every argument is a file name
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const char* value = nullptr;
    const Option* option = nullptr;
    if (!options_end && std::strcmp(a, "--") == 0) {
      options_end = true;
      continue;
    }
    if (!options_end && (option = find_option(table, argc, argv, i, value)) != nullptr) {
      const std::string refusal = option->take(value);
      if (!refusal.empty()) {
        std::fputs(refusal.c_str(), stderr);
        return zan::kExitUsage;
      }
      if (o.answered) return zan::kExitNormal;
      continue;
    }
    if (!options_end && a[0] == '-' && a[1] == '-') {
      std::fputs(usage_error(std::string("unknown option '") + a + "'").c_str(), stderr);
      return zan::kExitUsage;
    }
    if (o.have_file) {  // the start-up file: one at most
      std::fputs(usage_error("only one start-up file may be given").c_str(), stderr);
      return zan::kExitUsage;
    }
    o.have_file = true;
    o.file = a;
  }
  const int status = check_combinations(o);
  // A shard or a merge runs unattended (a batch job): nothing to show, no key to read.
  if (o.grid.merge || o.grid.shards > 0) o.display = zan::DisplayKind::None;
  return status;
}

}  // namespace

// The snapshot (or figure) folder is made when missing; a folder that cannot be
// written is refused before the session starts rather than losing every picture
// silently.
bool snapshot_dir_usable(const std::string& dir) {
  // The result of create_directories is not used, since it is false for a folder that already
  // exists. The two tests below decide: a plain file of that name fails the first, a folder
  // without write permission the second. The error_code forms report a failing file system call
  // without throwing.
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return std::filesystem::is_directory(dir, ec) && ::access(dir.c_str(), W_OK) == 0;
}

int main(int argc, char** argv) {
  Options options;
  int status = parse_options(argc, argv, options);
  if (status != kGoOn) return status;
  if (options.import) {
    try {
      return zan::run_import(options.import_command, stdout);
    } catch (const zan::FatalError& e) {
      std::fflush(stdout);
      std::fprintf(stderr, "%s\n", e.what());
      return zan::kExitFatal;
    }
  }
  if (!options.snapshot_dir.empty() && !snapshot_dir_usable(options.snapshot_dir)) {
    std::fprintf(stderr, "zan: cannot write snapshots to '%s'\n", options.snapshot_dir.c_str());
    return zan::kExitUsage;
  }

  if (!options.figures_dir.empty() && !snapshot_dir_usable(options.figures_dir)) {
    std::fprintf(stderr, "zan: cannot write figures to '%s'\n", options.figures_dir.c_str());
    return zan::kExitUsage;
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
    return zan::kExitFatal;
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
    status = zan::main_flow(*app, options.have_file, options.file, options.grid, options.import_command.options,
                            options.fit_set);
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
