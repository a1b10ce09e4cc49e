#!/usr/bin/env python3
"""Plots kestrel's benchmark JSON (Google Benchmark's --benchmark_out) as step
cost against particle count and against cell count, into one PNG.

Usage: plot_bench.py BENCH.json OUT.png
"""
import json
import sys

import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt

TO_MICROSECONDS = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def microseconds(row):
    return row["real_time"] * TO_MICROSECONDS[row.get("time_unit", "ns")]


def main(bench_json, out_png):
    with open(bench_json) as f:
        rows = [r for r in json.load(f)["benchmarks"] if r.get("run_type", "iteration") == "iteration"]

    fig, (left, right) = plt.subplots(1, 2, figsize=(12, 5))

    particles = sorted((r["particles"], microseconds(r)) for r in rows
                       if r["name"].startswith("ParticleWorld/step") and r["name"].endswith("watched:1"))
    if particles:
        left.loglog(*zip(*particles), "o-", label="ParticleWorld::step")
    left.axhline(50.0, color="grey", linestyle="--", label="1 % of the 5 ms tick")
    left.set_xlabel("particles")
    left.set_ylabel("step cost (µs)")
    left.set_title("kestrel: step cost against particle count")

    # One line per damping and warm-up for the bare field, one point per
    # build and warm-up for the whole rain world.
    series = {}
    for r in rows:
        name = r["name"]
        if name.startswith("HeightField/step"):
            args = dict(part.split(":") for part in name.split("/")[2:])
            damping = "undamped" if args["damping%"] == "100" else "damped " + args["damping%"] + " %"
            key = "HeightField::step, %s, warm-up %s" % (damping, args["warmup"])
            series.setdefault(key, []).append((r["cells"], microseconds(r)))
    for key in sorted(series):
        right.loglog(*zip(*sorted(series[key])), "o-", label=key, alpha=0.8)
    for r in rows:
        if r["name"].startswith("RainWorld/step"):
            warm = r["name"].split("warmup:")[1]
            label = r.get("label", "")
            right.loglog(r["cells"], microseconds(r), "k^" if warm == "500" else "rv")
            right.annotate("%s %s" % (label[-1:].upper(), warm), (r["cells"], microseconds(r)),
                           textcoords="offset points", xytext=(4, 4), fontsize=7)
    right.plot([], [], "k^", label="RainWorld::step A-D, warm-up 500")
    right.plot([], [], "rv", label="RainWorld::step A-D, warm-up 15000")
    right.axhline(200.0, color="grey", linestyle="--", label="1 % of the 20 ms tick")
    right.set_xlabel("cells")
    right.set_ylabel("step cost (µs)")
    right.set_title("kestrel_waves: step cost against cell count")

    for axes in (left, right):
        axes.grid(True, which="both", alpha=0.3)
        axes.legend(fontsize=7)
    fig.tight_layout()
    fig.savefig(out_png, dpi=100)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
