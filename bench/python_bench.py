#!/usr/bin/env python3
# The Python module's speed, in one run: simulate() of the default CV against the same
# CV in zan_bench (the module's overhead over the engine), and the grid helper's
# speed-up from one thread to every usable core.
#
#     PYTHONPATH=build/python python3 bench/python_bench.py [build/zan_bench]
#
# Run it with the interpreter the module was built for. Times are the best of several
# repetitions, so that a busy machine disturbs them less; both sides run on this
# machine at the same moment.
import json
import os
import pathlib
import subprocess
import sys
import time

import zan

ROOT = pathlib.Path(__file__).resolve().parents[1]
BENCH = sys.argv[1] if len(sys.argv) > 1 else str(ROOT / "build" / "zan_bench")


def best_of(repeats, runs, work):
    """The fastest mean time of one call of work, over repeats batches of runs calls."""
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        for _ in range(runs):
            work()
        best = min(best, (time.perf_counter() - start) / runs)
    return best


def engine_time():
    """zan_bench's default CV (BM_ReversibleCv), best of its repetitions, in s."""
    done = subprocess.run([BENCH, "--benchmark_filter=^BM_ReversibleCv$", "--benchmark_repetitions=7",
                           "--benchmark_format=json"], capture_output=True, text=True, check=True)
    runs = [b for b in json.loads(done.stdout)["benchmarks"] if b.get("run_type") == "iteration"]
    return min(b["real_time"] for b in runs) * {"ms": 1e-3, "us": 1e-6, "ns": 1e-9}[runs[0]["time_unit"]]


def main():
    m = zan.read_mechanism(str(ROOT / "examples" / "revers.mec"))  # the default CV
    assert len(zan.simulate(m)) == 1001
    engine = engine_time()
    module = best_of(7, 200, lambda: zan.simulate(m))
    print(f"default CV (1001 points): zan_bench {engine * 1e3:.3f} ms, simulate() {module * 1e3:.3f} ms,"
          f" ratio {module / engine:.3f}")

    rates = [0.05 + 0.005 * k for k in range(480)]
    cores = len(os.sched_getaffinity(0))
    one = best_of(5, 1, lambda: zan.grid(m, {"SR": rates}, threads=1))
    every = best_of(5, 1, lambda: zan.grid(m, {"SR": rates}, threads=0))
    print(f"grid of {len(rates)} CVs: 1 thread {one:.3f} s, {cores} threads {every:.3f} s,"
          f" speed-up {one / every:.2f}")
    print(f"load average while measured: {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")


if __name__ == "__main__":
    main()
