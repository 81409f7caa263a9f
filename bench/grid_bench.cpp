// Analysis grids on one thread and on every usable core, in one run: wall time,
// speed-up, whether every output file is byte-identical, and the peak memory of each
// run. Each run is the program itself in a fresh process, headless, as a user runs it,
// so that its peak resident size is its own.
//
// Beside each speed-up stands the ceiling the machine gives for the same work with no
// threading of ours in it: as many one-thread `--report-only` runs of the grid as
// there are cores, started at once as separate processes, each in a folder of its own;
// ceiling = cores x (one such run alone) / (their wall time). A processor whose cores
// share their execution units (or a host that shares them with other machines, or
// other work on the machine) gives less than the number of cores. The runs of the
// ceiling write no curve files: fifteen processes each syncing the whole file system
// for its own files measure the file system, not what a threaded grid has to do.
// The threaded grid is measured both ways, with its curve files and with
// `--report-only`, and each speed-up is also given as its fraction of the ceiling.
//
// Every run's folder stays until the benchmark ends. On ext4 without a journal (as
// here) a new file does not take an inode freed in the last minute or so, and the
// allocator checks every such inode, each under a lock, before it finds a free one:
// curve files made just after a run's 1440 were deleted cost some three times as
// much (1440 CVs on 15 threads: 140-160 ms against 73-97 ms). A benchmark that
// removed each run's folder before the next would measure its own deletions.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "base/digest.h"
#include "base/ordered_pool.h"
#include "bench/child_process.h"

namespace zan {
namespace {

namespace fs = std::filesystem;
using bench::slurp;

struct GridRun {
  double seconds = 0;
  double peak_mb = 0;   // peak resident size of the run's process
  uint64_t digest = 0;  // of the report and every curve file, in name order
  int curves = 0;       // curve files written
  bool ok = false;
};

// The folders of the runs, removed when the benchmark ends (see above).
class Folders {
 public:
  ~Folders() {
    std::error_code ignored;
    for (const fs::path& d : made_) fs::remove_all(d, ignored);
  }
  // A fresh folder holding the mechanism as grid.mec; empty when it cannot be made.
  fs::path make(const std::string& mec) {
    fs::path dir = bench::fresh_folder("zan_grid_bench");
    if (dir.empty()) return dir;
    made_.push_back(dir);
    std::ofstream(dir / "grid.mec", std::ios::binary) << mec;
    return dir;
  }

 private:
  std::vector<fs::path> made_;
};
Folders folders;

// A grid run under way: a child process in a fresh folder of its own.
struct GridChild {
  bench::Child child;
  fs::path dir;
};

// Starts the grid in its folder (made with Folders::make) with `jobs` threads.
GridChild start_grid(const fs::path& dir, int jobs, bool report_only) {
  GridChild c;
  c.dir = dir;
  if (c.dir.empty()) return c;
  std::vector<std::string> argv{ZAN_BINARY, "--display=none", "--jobs", std::to_string(jobs)};
  if (report_only) argv.push_back("--report-only");
  argv.push_back("grid.mec");
  c.child = bench::start_child(argv, c.dir);
  return c;
}

// Waits for the run's process: its wall time, peak memory and exit (a complete grid
// ends with status 0; collect_grid counts the curves as well).
GridRun wait_grid(const GridChild& c) {
  GridRun r;
  if (c.dir.empty()) return r;
  const bench::ChildEnd e = bench::wait_child(c.child);
  r.seconds = e.seconds;
  r.peak_mb = e.peak_mb;
  r.ok = e.status == 0;
  return r;
}

// The digest of what the run wrote.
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
}

// A grid with curve files ends with a sync of the whole file system: what earlier
// runs left to write goes to the disk before a run starts, not into its time.
GridRun run_grid(const std::string& mec, int jobs, bool report_only) {
  const fs::path dir = folders.make(mec);
  ::sync();
  const GridChild c = start_grid(dir, jobs, report_only);
  GridRun r = wait_grid(c);
  collect_grid(c, r);
  return r;
}

// The wall time of `copies` one-thread report-only runs started at once, to the last
// one's exit; 0 when one of them failed. Their folders are made before the clock
// starts: making them is the benchmark's work, not the runs'.
double concurrent_wall(const std::string& mec, int copies) {
  std::vector<fs::path> dirs;
  for (int k = 0; k < copies; ++k) dirs.push_back(folders.make(mec));
  std::vector<GridChild> children;
  ::sync();
  const auto start = std::chrono::steady_clock::now();
  for (const fs::path& dir : dirs) children.push_back(start_grid(dir, 1, true));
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

std::string example(const char* name) { return slurp(fs::path(ZAN_SOURCE_DIR) / "examples" / name); }

// Times on this machine move from one run to the next by more than the effects
// measured here: each figure is the best of kRounds runs, the kinds of run taken in
// turn.
constexpr int kRounds = 3;

struct Best {
  GridRun run;
  void keep(const GridRun& r, int round) {
    if (round == 0 || r.seconds < run.seconds) run = r;
  }
};

void compare_threads(benchmark::State& bs, const std::string& mec, int rows) {
  const int cores = usable_cores();
  Best one, all, one_report, all_report;
  double wall = 0;
  bool ok = true, identical = true;
  for (auto _ : bs) {
    for (int r = 0; r < kRounds; ++r) {
      const GridRun o = run_grid(mec, 1, false);
      const GridRun a = run_grid(mec, cores, false);
      const GridRun o_report = run_grid(mec, 1, true);
      const GridRun a_report = run_grid(mec, cores, true);
      const double w = concurrent_wall(mec, cores);
      ok = ok && o.ok && a.ok && o_report.ok && a_report.ok && w > 0;
      ok = ok && o.curves == rows && a.curves == rows && o_report.curves == 0 && a_report.curves == 0;
      identical = identical && o.digest == a.digest && o_report.digest == a_report.digest;
      one.keep(o, r);
      all.keep(a, r);
      one_report.keep(o_report, r);
      all_report.keep(a_report, r);
      if (r == 0 || w < wall) wall = w;
    }
    bs.SetIterationTime(all.run.seconds);
  }
  if (!ok) bs.SkipWithError("a grid run failed");
  const double ceiling = ok ? cores * one_report.run.seconds / wall : 0;
  const double speedup = one.run.seconds / all.run.seconds;
  const double speedup_report = one_report.run.seconds / all_report.run.seconds;
  bs.counters["cores"] = cores;
  bs.counters["s_1_thread"] = one.run.seconds;
  bs.counters["s_all_cores"] = all.run.seconds;
  bs.counters["speedup"] = speedup;
  bs.counters["s_1_report_only"] = one_report.run.seconds;
  bs.counters["s_all_report_only"] = all_report.run.seconds;
  bs.counters["speedup_report_only"] = speedup_report;
  bs.counters["ceiling"] = ceiling;
  bs.counters["of_ceiling"] = ceiling > 0 ? speedup / ceiling : 0;
  bs.counters["of_ceiling_report_only"] = ceiling > 0 ? speedup_report / ceiling : 0;
  bs.counters["identical"] = identical ? 1 : 0;
  bs.counters["MB_1_thread"] = one.run.peak_mb;
  bs.counters["MB_per_worker"] = cores > 1 ? (all.run.peak_mb - one.run.peak_mb) / (cores - 1) : 0;
}

// 240 default CVs (0 -> -1 V -> 0 at 0.2 V/s, 1001 points): E of the couple from -500
// to -261 mV, which leaves the work of each run the same.
void BM_Grid240DefaultCv(benchmark::State& bs) {
  compare_threads(bs, example("revers.mec") + "Analysis\r\nE 1 -500 -261 1\r\n", 240);
}
BENCHMARK(BM_Grid240DefaultCv)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// 1440 default CVs over three entries: SR 0.1 to 1 V/s (10), E -500 to -489 mV (12),
// Ke 1000 to 12000 cm/s (12), all of a reversible couple and all of the same work.
void BM_Grid1440SrEKe(benchmark::State& bs) {
  compare_threads(
      bs, example("revers.mec") + "Analysis\r\nSR 0.1 1.0 0.1\r\nE 1 -500 -489 1\r\nKe 1 1000 12000 1000\r\n",
      1440);
}
BENCHMARK(BM_Grid1440SrEKe)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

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
