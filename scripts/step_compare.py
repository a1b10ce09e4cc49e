#!/usr/bin/python3
"""The particle step benchmark (ParticleWorld/step, watched) of two or more
kestrel_bench builds, one process of each in turn, ROUNDS rounds, each
process pinned to the same core: per N the median over the rounds of each
build's median, and each build's ratio to the first (median and range over
the rounds). Each process drops its own particles, so the heaps differ from
process to process; the rounds even that out, and a turn of every build in
each round lets all of them see the same load. Prints figures; judges
nothing.

    scripts/step_compare.py [--rounds N] [--core C] [--counts 50,100,...] NAME=BENCH...

e.g. scripts/step_compare.py before=../base/build/bench/bench/kestrel_bench \\
         after=build/bench/bench/kestrel_bench
"""
import argparse
import collections
import json
import statistics
import subprocess


def medians(bench, core, counts):
    """{N: µs} for one process of bench."""
    pattern = "ParticleWorld/step/N:(%s)/watched:1$" % "|".join(str(n) for n in counts)
    done = subprocess.run(["taskset", "-c", str(core), bench, "--benchmark_filter=" + pattern,
                           "--benchmark_min_time=0.3", "--benchmark_repetitions=3",
                           "--benchmark_report_aggregates_only=true", "--benchmark_format=json"],
                          capture_output=True, text=True, check=True)
    found = {}
    for row in json.loads(done.stdout)["benchmarks"]:
        if row.get("aggregate_name") == "median":
            found[int(row["particles"])] = row["real_time"]
    return found


def load_average():
    with open("/proc/loadavg") as loadavg:
        return loadavg.read().split()[0]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--core", type=int, default=3)
    parser.add_argument("--counts", default="50,100,200,400,800,1600")
    parser.add_argument("builds", nargs="+", metavar="NAME=BENCH")
    args = parser.parse_args()
    counts = [int(n) for n in args.counts.split(",")]
    builds = [build.split("=", 1) for build in args.builds]
    times = collections.defaultdict(list)  # (name, N) -> µs, a round each
    for round_ in range(1, args.rounds + 1):
        print(f"round {round_}: load {load_average()}", flush=True)
        for name, bench in builds:
            for n, us in medians(bench, args.core, counts).items():
                times[name, n].append(us)
    first = builds[0][0]
    print(f"\n| N | " + " | ".join(f"{name}, µs" for name, _ in builds) + " | " +
          " | ".join(f"{name} / {first} [range]" for name, _ in builds[1:]) + " |")
    print("|---" * (1 + 2 * len(builds) - 1) + "|")
    for n in counts:
        cells = [f"{statistics.median(times[name, n]):.1f}" for name, _ in builds]
        for name, _ in builds[1:]:
            ratios = [a / b for a, b in zip(times[name, n], times[first, n])]
            cells.append(f"{statistics.median(ratios):.2f} [{min(ratios):.2f}–{max(ratios):.2f}]")
        print(f"| {n} | " + " | ".join(cells) + " |")
    print(f"\nload at the end: {load_average()}")


if __name__ == "__main__":
    main()
