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
# removed afterwards. The two binaries run alternately ROUNDS times (default 3), each
# time with REPETITIONS repetitions (default 5); the figures are the medians over all
# repetitions. Times are processor time of the benchmark thread (a simulation is one
# thread), which other work on the machine disturbs less than the wall clock; it still
# moves the times from run to run, and the ratios within one run are what the
# comparison rests on.
set -euo pipefail

BASE=${1:-1fa9e01}
ROUNDS=${2:-3}
REPS=${3:-5}
JOBS=${JOBS:-6}
FILTER=${FILTER:-'BM_(ReversibleCv|EcCv|EcExactCv|SecondOrderCv|SixSpeciesFourReactions|CatalyticCv1e4|Floor_.*)$'}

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

echo "== building the present tree"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target zan_bench -j "$JOBS" >/dev/null

run() {  # binary, output file
  "$1" --benchmark_filter="$FILTER" --benchmark_repetitions="$REPS" \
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

def load(kind):
    times, per_box = {}, {}
    for r in range(1, rounds + 1):
        with open(f"{tmp}/{kind}-{r}.json") as f:
            for b in json.load(f)["benchmarks"]:
                if b.get("run_type") != "iteration":
                    continue
                name = b["run_name"]
                times.setdefault(name, []).append(b["cpu_time"])  # ms of processor time
                per_box.setdefault(name, []).append(b["box_update"] * 1e9)  # ns
    return ({k: statistics.median(v) for k, v in times.items()},
            {k: statistics.median(v) for k, v in per_box.items()})

bt, bb = load("base")
nt, nb = load("now")
print(f"\nmedians over {rounds} rounds; earlier build {base_id}")
print(f"{'case':28s} {'earlier ms':>10s} {'now ms':>8s} {'now/earlier':>11s} "
      f"{'ns/box earlier':>14s} {'ns/box now':>10s} {'now/floor':>9s}")
for name in nt:
    if name.startswith("BM_Floor_"):
        continue
    floor = "BM_Floor_" + name[3:]
    ratio = nt[name] / bt[name] if name in bt else float("nan")
    to_floor = nb[name] / nb[floor] if floor in nb else float("nan")
    print(f"{name[3:]:28s} {bt.get(name, float('nan')):10.3f} {nt[name]:8.3f} {ratio:11.3f} "
          f"{bb.get(name, float('nan')):14.3f} {nb[name]:10.3f} {to_floor:9.3f}")
print("floors (the plain loop of the same diffusion arithmetic, ns per box update):")
for name in nt:
    if name.startswith("BM_Floor_"):
        print(f"  {name[9:]:26s} earlier binary {bb.get(name, float('nan')):.3f}  present binary {nb[name]:.3f}")
EOF
