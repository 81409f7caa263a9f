// Whole headless sessions as a user runs them: the program started on a mechanism
// file, its keys from a file, RUN one or more times ("Do you want another simulation"
// Y between two), nothing saved. A session's simulation part is its wall time minus
// that of an empty session (the same start, the parameter screen, and the end of the
// keys), which leaves out what every start costs: loading the program, reading the
// file, drawing the screens.
//
// With ZAN_EARLIER set to the program of an earlier build (bench/compare_builds.sh
// builds one with SESSIONS=1), each round runs the empty session and the case with
// both programs in turn, and the ratio of their simulation parts is reported beside
// the times. Each figure is the smallest of the rounds: other work on the machine only
// ever adds time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/child_process.h"

namespace zan {
namespace {

namespace fs = std::filesystem;
using bench::slurp;

constexpr int kRounds = 15;

std::string example(const char* name) { return slurp(fs::path(ZAN_SOURCE_DIR) / "examples" / name); }

// The mechanism text with its reactions line ("0   /* No. of reactions ...") giving
// `count` reactions, followed by their lines (each "a b c d Kf Kb").
std::string with_reactions(std::string mec, int count, const std::string& lines) {
  const size_t at = mec.find("0   /* No. of reactions");
  const size_t end = mec.find("\r\n", at);
  if (at == std::string::npos || end == std::string::npos) return {};
  mec[at] = static_cast<char>('0' + count);
  return mec.insert(end + 2, lines);
}

// revers.mec with four more species (no concentration, D 1e-5) after B.
std::string with_six_species(std::string mec) {
  const size_t at = mec.find("2   /* No. of species");
  const size_t b = mec.find("0 1E-05\r\n", at);
  if (at == std::string::npos || b == std::string::npos) return {};
  mec[at] = '6';
  return mec.insert(b, "0 1E-05\r\n0 1E-05\r\n0 1E-05\r\n0 1E-05\r\n");
}

// The keys of `runs` simulations in one session; 0: the empty session, which ends at
// the parameter screen with the keys ("Input ended", status 1).
std::string session_keys(int runs) {
  if (runs == 0) return "ex\n";
  std::string keys;
  for (int r = 0; r < runs; ++r) keys += std::string("ex\nRUN\n N") + (r + 1 < runs ? "Y" : "N");
  return keys;
}

struct Program {
  std::string path;
  double session = 0, empty = 0;  // smallest wall times, s
  bool ok = true;
};

// One session of the program; its wall time, 0 when it did not end as it should.
double run_session(const std::string& program, const fs::path& dir, const char* keys, int status) {
  const bench::ChildEnd e =
      bench::wait_child(bench::start_child({program, "--display=none", "case.mec"}, dir, keys));
  return e.status == status ? e.seconds : 0;
}

void keep_least(double& best, double t, bool& ok, int round) {
  if (t <= 0) ok = false;
  if (round == 0 || t < best) best = t;
}

void compare_sessions(benchmark::State& bs, const std::string& mec, int runs) {
  std::vector<Program> programs{{ZAN_BINARY}};
  if (const char* earlier = std::getenv("ZAN_EARLIER"); earlier && *earlier) programs.push_back({earlier});
  const fs::path dir = bench::fresh_folder("zan_session_bench");
  std::ofstream(dir / "case.mec", std::ios::binary) << mec;
  std::ofstream(dir / "empty.keys", std::ios::binary) << session_keys(0);
  std::ofstream(dir / "case.keys", std::ios::binary) << session_keys(runs);
  for (auto _ : bs) {
    for (int r = 0; r < kRounds; ++r) {
      for (Program& p : programs) {
        bool ok = true;
        keep_least(p.empty, run_session(p.path, dir, "empty.keys", 1), ok, r);
        keep_least(p.session, run_session(p.path, dir, "case.keys", 0), ok, r);
        p.ok = p.ok && ok;
      }
    }
    bs.SetIterationTime(programs[0].session);
  }
  fs::remove_all(dir);
  for (const Program& p : programs) {
    if (!p.ok) bs.SkipWithError(("a session of " + p.path + " failed").c_str());
  }
  const double now = programs[0].session - programs[0].empty;
  bs.counters["ms_session"] = programs[0].session * 1e3;
  bs.counters["ms_empty"] = programs[0].empty * 1e3;
  bs.counters["ms_simulation"] = now * 1e3;
  if (programs.size() > 1) {
    const double earlier = programs[1].session - programs[1].empty;
    bs.counters["ms_sim_earlier"] = earlier * 1e3;
    bs.counters["now_per_earlier"] = earlier > 0 ? now / earlier : 0;
  }
}

// One default CV (revers.mec: 0 -> -1 V -> 0 at 0.2 V/s, 1001 points), and thirty.
void BM_SessionDefaultCv(benchmark::State& bs) { compare_sessions(bs, example("revers.mec"), 1); }
BENCHMARK(BM_SessionDefaultCv)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SessionDefaultCv30(benchmark::State& bs) { compare_sessions(bs, example("revers.mec"), 30); }
BENCHMARK(BM_SessionDefaultCv30)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Ten EC CVs (ec.mec: B -> C at 10 1/s).
void BM_SessionEc10(benchmark::State& bs) { compare_sessions(bs, example("ec.mec"), 10); }
BENCHMARK(BM_SessionEc10)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Four CVs of six species and four first-order reactions after the reduction of A:
// B <=> C, C -> D, D <=> E, E -> F.
void BM_SessionSixSpecies4(benchmark::State& bs) {
  const std::string mec = with_reactions(with_six_species(example("revers.mec")), 4,
                                         "2 0 3 0 10 1\r\n3 0 4 0 5 0\r\n4 0 5 0 2 0.5\r\n5 0 6 0 1 0\r\n");
  compare_sessions(bs, mec, 4);
}
BENCHMARK(BM_SessionSixSpecies4)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// One EC' CV: B -> A at 1e4 1/s regenerates the starting species.
void BM_SessionCatalytic1e4(benchmark::State& bs) {
  compare_sessions(bs, with_reactions(example("revers.mec"), 1, "2 0 1 0 10000 0\r\n"), 1);
}
BENCHMARK(BM_SessionCatalytic1e4)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zan
