// Analysis grids on one thread and on every usable core, in one run: wall time,
// speed-up, whether every output file is byte-identical, and the peak memory of each
// run. Each run is a child process, so that its peak resident size is its own. The
// ceiling beside the speed-up is what the machine gives for the same work run as
// independent one-thread processes on every core at once.
#include <benchmark/benchmark.h>
#include <fcntl.h>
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

#include "base/digest.h"
#include "base/ordered_pool.h"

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
  int curves = 0;          // curve files written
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
    // The program as a user runs it headless: a fresh process, keys from nowhere.
    const std::string threads = std::to_string(jobs);
    const int none = ::open("/dev/null", O_RDWR);
    if (none < 0 || ::chdir(c.dir.c_str()) != 0) _exit(127);
    ::dup2(none, 0);
    ::dup2(none, 1);
    ::dup2(none, 2);
    ::execl(ZAN_BINARY, "zan", "--display=none", "--jobs", threads.c_str(), "grid.mec", static_cast<char*>(nullptr));
    _exit(127);
  }
  return c;
}

// Waits for the run's process: its wall time, peak memory and exit.
GridRun wait_grid(const GridChild& c) {
  GridRun r;
  if (c.dir.empty()) return r;
  int status = 0;
  struct rusage usage {};
  const bool waited = c.pid > 0 && wait4(c.pid, &status, 0, &usage) == c.pid;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - c.start).count();
  r.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  // A whole analysis ends with status 1 (so does a fatal error: collect_grid counts
  // the curves as well).
  r.ok = waited && WIFEXITED(status) && WEXITSTATUS(status) == 1;
  return r;
}

// The digest of what the run wrote; its folder then goes.
void collect_grid(const GridChild& c, GridRun& r) {
  if (c.dir.empty()) return;
  std::vector<fs::path> outputs;
  for (const auto& e : fs::directory_iterator(c.dir)) {
    if (e.path().filename() == "logout" || e.path().extension() == ".sim") outputs.push_back(e.path());
  }
  std::sort(outputs.begin(), outputs.end());
  r.curves = static_cast<int>(outputs.size()) - 1;
  r.digest = kDigestStart;
  for (const auto& p : outputs) r.digest = digest_bytes(p.filename().string() + slurp(p), r.digest);
  fs::remove_all(c.dir);
}

// A grid ends with a sync of the whole file system: what earlier runs left to write
// goes to the disk before a run starts, not into its time.
GridRun run_grid(const std::string& mec, int jobs) {
  ::sync();
  const GridChild c = start_grid(mec, jobs);
  GridRun r = wait_grid(c);
  collect_grid(c, r);
  return r;
}

// The machine's own ceiling for this work is measured by running `copies` one-thread
// runs of the grid at once, as separate processes that share nothing: copies x (one
// run alone) / (their wall time) is the most any threading of one grid can gain here;
// a processor whose cores share their execution units (or a host that shares them with
// other machines) gives less than the number of cores. The wall time of the copies, 0
// when one of them failed.
double concurrent_wall(const std::string& mec, int copies) {
  std::vector<GridChild> children;
  ::sync();
  const auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < copies; ++k) children.push_back(start_grid(mec, 1));
  std::vector<GridRun> runs;
  for (const GridChild& c : children) runs.push_back(wait_grid(c));
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  bool ok = true;
  for (size_t k = 0; k < children.size(); ++k) {
    collect_grid(children[k], runs[k]);
    ok = ok && runs[k].ok;
  }
  return ok ? wall : 0;
}

std::string example(const char* name) {
  return slurp(fs::path(ZAN_SOURCE_DIR) / "examples" / name);
}

// Times on this machine move from one run to the next by more than the effects
// measured here: each figure is the best of kRounds runs, the three kinds of run taken
// in turn.
constexpr int kRounds = 3;

void compare_threads(benchmark::State& bs, const std::string& mec, int rows) {
  const int cores = usable_cores();
  GridRun one, all;
  double wall = 0;
  bool ok = true, identical = true;
  for (auto _ : bs) {
    for (int r = 0; r < kRounds; ++r) {
      const GridRun o = run_grid(mec, 1);
      const GridRun a = run_grid(mec, cores);
      const double w = concurrent_wall(mec, cores);
      ok = ok && o.ok && a.ok && o.curves == rows && a.curves == rows && w > 0;
      identical = identical && o.digest == a.digest;
      if (r == 0 || o.seconds < one.seconds) one = o;
      if (r == 0 || a.seconds < all.seconds) all = a;
      if (r == 0 || w < wall) wall = w;
    }
    bs.SetIterationTime(all.seconds);
  }
  if (!ok) bs.SkipWithError("a grid run failed");
  bs.counters["cores"] = cores;
  bs.counters["s_1_thread"] = one.seconds;
  bs.counters["s_all_cores"] = all.seconds;
  bs.counters["speedup"] = one.seconds / all.seconds;
  bs.counters["ceiling"] = ok ? cores * one.seconds / wall : 0;
  bs.counters["identical"] = identical ? 1 : 0;
  bs.counters["MB_1_thread"] = one.peak_mb;
  bs.counters["MB_per_worker"] = cores > 1 ? (all.peak_mb - one.peak_mb) / (cores - 1) : 0;
}

// 240 default CVs (0 -> -1 V -> 0 at 0.2 V/s, 1001 points): E of the couple from -500
// to -261 mV, which leaves the work of each run the same.
void BM_Grid240DefaultCv(benchmark::State& bs) {
  compare_threads(bs, example("revers.mec") + "Analysis\r\nE 1 -500 -261 1\r\n", 240);
}
BENCHMARK(BM_Grid240DefaultCv)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// 48 EC CVs with the follow-up chemistry at Kf 1e3 1/s.
void BM_Grid48EcCv(benchmark::State& bs) {
  std::string mec = example("ec.mec");
  mec.replace(mec.find("2 0 3 0 10 0"), 12, "2 0 3 0 1000 0");
  compare_threads(bs, mec + "Analysis\r\nE 1 -500 -453 1\r\n", 48);
}
BENCHMARK(BM_Grid48EcCv)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// 75 EC CVs whose rows differ in cost by a factor of 20: Kf from 1 to 10^3.5 1/s in
// quarter decades (KlC, the fastest entry) at five E. Each cycle of the series ends
// with its slowest rows, which hold the committer while the workers go on.
void BM_Grid75EcDecadesOfKf(benchmark::State& bs) {
  compare_threads(bs, example("ec.mec") + "Analysis\r\nKlC 1 0 3.5 0.25\r\nE 1 -500 -496 1\r\n", 75);
}
BENCHMARK(BM_Grid75EcDecadesOfKf)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace zan
