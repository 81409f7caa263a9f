// Analysis grids on one thread and on every usable core, in one run: wall time,
// speed-up, whether every output file is byte-identical, and the peak memory of each
// run. Each run is a child process, so that its peak resident size is its own. The
// ceiling beside the speed-up is what the machine gives for the same work run as
// independent one-thread processes on every core at once.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "app/app.h"
#include "base/digest.h"
#include "base/ordered_pool.h"
#include "files/mechanism_file.h"
#include "platform/platform.h"
#include "platform/test_presenter.h"

namespace zan {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct GridRun {
  double seconds = 0;
  double peak_mb = 0;      // peak resident size of the run's process
  uint64_t digest = 0;     // of the report and every curve file, in name order
  bool ok = false;
};

// A grid run under way: a child process in a fresh folder of its own.
struct GridChild {
  pid_t pid = -1;
  fs::path dir;
  std::chrono::steady_clock::time_point start;
};

// Starts the grid of the mechanism text with `jobs` threads.
GridChild start_grid(const std::string& mec, int jobs) {
  GridChild c;
  std::string pattern = (fs::temp_directory_path() / "zan_grid_bench_XXXXXX").string();
  if (!mkdtemp(pattern.data())) return c;
  c.dir = pattern;
  std::ofstream(c.dir / "grid.mec", std::ios::binary) << mec;
  c.start = std::chrono::steady_clock::now();
  c.pid = fork();
  if (c.pid == 0) {
    int status = 1;
    try {
      fs::current_path(c.dir);
      auto platform = std::make_unique<Platform>();
      TestPresenter presenter;
      platform->attach(&presenter);
      auto app = std::make_unique<App>(*platform);
      app->model.mode = FileKind::Mechanism;
      const int16_t count = get_mechanism(app->model, "grid.mec");
      GridOptions options;
      options.jobs = jobs;
      Do_Analysis(*app, count, options);
      status = 0;
    } catch (...) {
    }
    _exit(status);
  }
  return c;
}

// Waits for the run: its wall time, peak memory and the digest of what it wrote.
GridRun finish_grid(const GridChild& c) {
  GridRun r;
  if (c.dir.empty()) return r;
  int status = 0;
  struct rusage usage {};
  const bool waited = c.pid > 0 && wait4(c.pid, &status, 0, &usage) == c.pid;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - c.start).count();
  r.peak_mb = usage.ru_maxrss / 1024.0;  // kilobytes on Linux
  r.ok = waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::vector<fs::path> outputs;
  for (const auto& e : fs::directory_iterator(c.dir)) {
    if (e.path().filename() == "logout" || e.path().extension() == ".sim") outputs.push_back(e.path());
  }
  std::sort(outputs.begin(), outputs.end());
  r.digest = kDigestStart;
  for (const auto& p : outputs) r.digest = digest_bytes(p.filename().string() + slurp(p), r.digest);
  fs::remove_all(c.dir);
  return r;
}

GridRun run_grid(const std::string& mec, int jobs) { return finish_grid(start_grid(mec, jobs)); }

// The machine's own ceiling for this work: `copies` one-thread runs of the grid at
// once, as separate processes that share nothing. copies x (one run alone) / (their
// wall time) is the most any threading of one grid can gain here; a processor whose
// cores share their execution units (or a host that shares them with other machines)
// gives less than the number of cores.
double ceiling(const std::string& mec, int copies, double alone) {
  std::vector<GridChild> children;
  const auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < copies; ++k) children.push_back(start_grid(mec, 1));
  bool ok = true;
  for (const GridChild& c : children) ok = finish_grid(c).ok && ok;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return ok ? copies * alone / wall : 0;
}

std::string example(const char* name) {
  return slurp(fs::path(ZAN_SOURCE_DIR) / "examples" / name);
}

void compare_threads(benchmark::State& bs, const std::string& mec) {
  const int cores = usable_cores();
  GridRun one, all;
  double most = 0;
  for (auto _ : bs) {
    one = run_grid(mec, 1);
    all = run_grid(mec, cores);
    most = ceiling(mec, cores, one.seconds);
    bs.SetIterationTime(all.seconds);
  }
  if (!one.ok || !all.ok || most <= 0) bs.SkipWithError("a grid run failed");
  bs.counters["cores"] = cores;
  bs.counters["s_1_thread"] = one.seconds;
  bs.counters["s_all_cores"] = all.seconds;
  bs.counters["speedup"] = one.seconds / all.seconds;
  bs.counters["ceiling"] = most;
  bs.counters["identical"] = one.digest == all.digest ? 1 : 0;
  bs.counters["MB_1_thread"] = one.peak_mb;
  bs.counters["MB_per_worker"] = cores > 1 ? (all.peak_mb - one.peak_mb) / (cores - 1) : 0;
}

// 240 default CVs (0 -> -1 V -> 0 at 0.2 V/s, 1001 points): E of the couple from -500
// to -261 mV, which leaves the work of each run the same.
void BM_Grid240DefaultCv(benchmark::State& bs) {
  compare_threads(bs, example("revers.mec") + "Analysis\r\nE 1 -500 -261 1\r\n");
}
BENCHMARK(BM_Grid240DefaultCv)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// 48 EC CVs with the follow-up chemistry at Kf 1e3 1/s.
void BM_Grid48EcCv(benchmark::State& bs) {
  std::string mec = example("ec.mec");
  mec.replace(mec.find("2 0 3 0 10 0"), 12, "2 0 3 0 1000 0");
  compare_threads(bs, mec + "Analysis\r\nE 1 -500 -453 1\r\n");
}
BENCHMARK(BM_Grid48EcCv)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace zan
