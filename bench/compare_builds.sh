#!/usr/bin/env bash
# Runs the engine benchmarks of zan_bench for an earlier commit and for the present
# tree in one run, and prints each case's median time, its time per box update, the
# ratio of the two builds and the ratio to the plain loop of the same arithmetic
# (BM_Floor_*) measured by the same binary.
#
#   bench/compare_builds.sh [BASE [ROUNDS [REPETITIONS]]]
#
# BASE defaults to 1fa9e01, the last commit before the diffusion and chemistry loops
# were rewritten. The earlier commit is checked out in a temporary worktree, built
# there with this tree's bench/zan_bench.cpp (so both builds run the same cases), and
# removed afterwards. The two binaries run alternately ROUNDS times (default 7), each
# time with REPETITIONS repetitions (default 3); a round's figure is the smallest of
# its repetitions (other work on the machine only ever adds time), the ratios are taken
# within each round (the two builds one after the other), and the table shows the
# median over the rounds with the smallest and the largest round. Both binaries run on
# the same processor core (CORE, default the last one; when taskset is at hand), so
# that neither gains from a core that happens to be quieter or a cache that another
# core warmed. Times are processor time of the benchmark thread (a simulation is one
# thread), which other work on the machine disturbs less than the wall clock; it still
# moves the times from run to run, and the ratios within one run are what the
# comparison rests on.
#
# With SESSIONS=1 the earlier commit's program is built as well, and the whole headless
# sessions of zan_bench (BM_Session*: the program started per session, as a script
# starts it) are run afterwards with ZAN_EARLIER naming it: the two programs in turn in
# each round, their simulation parts (session minus empty session) and the ratio.
set -euo pipefail

BASE=${1:-1fa9e01}
ROUNDS=${2:-7}
REPS=${3:-3}
JOBS=${JOBS:-6}
FILTER=${FILTER:-'BM_(ReversibleCv|RampCv|EcCv|EcExactCv|SecondOrderCv|SixSpeciesFourReactions|CatalyticCv1e4|Floor_.*)$'}

root=$(git rev-parse --show-toplevel)
cd "$root"
base_id=$(git rev-parse --short "$BASE^{commit}")
tmp=$(mktemp -d "${TMPDIR:-/tmp}/zan-bench.XXXXXX")
cleanup() {
  git worktree remove --force "$tmp/base" >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT

echo "== building $base_id (earlier) in a temporary worktree"
git worktree add --detach "$tmp/base" "$base_id" >/dev/null
cp bench/zan_bench.cpp "$tmp/base/bench/zan_bench.cpp"
cmake -S "$tmp/base" -B "$tmp/base-build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$tmp/base-build" --target zan_bench -j "$JOBS" >/dev/null
if [ "${SESSIONS:-0}" = 1 ]; then
  cmake --build "$tmp/base-build" --target zan -j "$JOBS" >/dev/null
fi

echo "== building the present tree"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target zan_bench -j "$JOBS" >/dev/null

pin=()
if command -v taskset >/dev/null 2>&1; then
  core=${CORE:-$(($(nproc) - 1))}
  pin=(taskset -c "$core")
  echo "== both binaries on core $core"
fi

run() {  # binary, output file
  "${pin[@]}" "$1" --benchmark_filter="$FILTER" --benchmark_repetitions="$REPS" \
       --benchmark_format=json >"$2" 2>/dev/null
}
for r in $(seq 1 "$ROUNDS"); do
  echo "== round $r of $ROUNDS"
  run "$tmp/base-build/zan_bench" "$tmp/base-$r.json"
  run build/zan_bench "$tmp/now-$r.json"
done

python3 - "$tmp" "$ROUNDS" "$base_id" <<'EOF'
import json, statistics, sys
tmp, rounds, base_id = sys.argv[1], int(sys.argv[2]), sys.argv[3]
nan = float("nan")

def load(kind, r):
    """Smallest processor time (ms) and time per box update (ns) of each case in round r."""
    times, per_box = {}, {}
    with open(f"{tmp}/{kind}-{r}.json") as f:
        for b in json.load(f)["benchmarks"]:
            if b.get("run_type") != "iteration":
                continue
            times.setdefault(b["run_name"], []).append(b["cpu_time"])
            per_box.setdefault(b["run_name"], []).append(b["box_update"] * 1e9)
    least = lambda d: {k: min(v) for k, v in d.items()}
    return least(times), least(per_box)

base = [load("base", r) for r in range(1, rounds + 1)]
now = [load("now", r) for r in range(1, rounds + 1)]
names = [n for n in now[0][0] if not n.startswith("BM_Floor_")]

def over_rounds(f):
    values = [v for v in (f(r) for r in range(rounds)) if v == v]
    return (statistics.median(values), min(values), max(values)) if values else (nan, nan, nan)

print(f"\n{rounds} rounds, earlier build {base_id}: medians over the rounds of the smallest processor")
print("time of each round's repetitions;")
print("now/earlier and now/floor are taken within each round (min-max over the rounds)")
print(f"{'case':26s} {'earlier ms':>10s} {'now ms':>8s} {'now/earlier (min-max)':>22s} "
      f"{'ns/box now':>10s} {'now/floor':>9s}")
for name in names:
    floor = "BM_Floor_" + name[3:]
    t_base = over_rounds(lambda r: base[r][0].get(name, nan))[0]
    t_now = over_rounds(lambda r: now[r][0][name])[0]
    ratio = over_rounds(lambda r: now[r][0][name] / base[r][0][name] if name in base[r][0] else nan)
    ns_now = over_rounds(lambda r: now[r][1][name])[0]
    to_floor = over_rounds(lambda r: now[r][1][name] / now[r][1][floor] if floor in now[r][1] else nan)[0]
    print(f"{name[3:]:26s} {t_base:10.3f} {t_now:8.3f} {ratio[0]:8.3f} ({ratio[1]:.3f}-{ratio[2]:.3f}) "
          f"{ns_now:10.3f} {to_floor:9.3f}")
print("floors (the plain loop of the same diffusion arithmetic), ns per box update:")
for name in now[0][1]:
    if name.startswith("BM_Floor_"):
        b = over_rounds(lambda r: base[r][1].get(name, nan))[0]
        n = over_rounds(lambda r: now[r][1][name])[0]
        print(f"  {name[9:]:24s} earlier binary {b:.3f}  present binary {n:.3f}")
EOF

if [ "${SESSIONS:-0}" = 1 ]; then
  echo
  echo "== whole sessions, $base_id (earlier) against the present program; load: $(cut -d' ' -f1-3 /proc/loadavg)"
  ZAN_EARLIER="$tmp/base-build/zan" build/zan_bench --benchmark_filter='BM_Session' 2>/dev/null
fi
