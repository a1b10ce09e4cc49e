#!/usr/bin/python3
"""Benchmarks the two simulations' steps (JSON and a plot under docs/), then
runs the live-rate harness (bench/LiveRate.cpp, one program a run) on every
build on a display of its own, then each build against its drawing floor
(bench/DrawingFloor.h): the program's running phase and the floor at the
frame rate the program drew, back to back, RUNS times, medians of the CPU
times and the range of their ratio, and how busy the machine was meanwhile.

    scripts/bench.py [--quick] [--no-live] [--live-only] [--seconds N]
                     [--floor-runs N] [--no-floor] [--floor-only]

  --quick         shorter benchmark runs (0.1 s each instead of 1 s)
  --seconds N     length of each live-rate phase (default 5)
  --floor-runs N  program and floor runs, back to back, per build (default 4)
  --no-floor      no floor comparison
  --floor-only    the floor comparison alone

KESTREL_BENCH_JOBS caps the build's parallel jobs (default: the core count).

Output: build/bench/results/{bench.json,bench.txt} and docs/bench.png; the
live-rate and floor tables in docs/performance.md (its section LIVE_SECTION)
and every figure in bench/results/<date>-<host>.csv. Rates are figures: a
busy machine lowers them, and nothing here judges them.
"""
import argparse
import csv
import datetime
import os
import socket
import statistics
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests"))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
from e2e.desktop import Desktop  # noqa: E402
import floor_table  # noqa: E402

BUILD = os.path.join(ROOT, "build", "bench")
RESULTS = os.path.join(BUILD, "results")
PERFORMANCE = os.path.join(ROOT, "docs", "performance.md")
LIVE_SECTION = "## Live rates and drawing floors"
# A 500 x 390 window and room around it, as on a desktop.
SCREEN = "1280x1024x24"


def figures(output, program):
    """The key=value figures of the line that starts with the program's name."""
    found = None
    for line in output.splitlines():
        if line.startswith(program + " "):
            found = dict(field.split("=", 1) for field in line.split()[1:] if "=" in field)
    return found


def measured(command, program, env, timeout):
    """A run's figures, or None when it failed or gave none."""
    try:
        done = subprocess.run(command, env=env, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None
    return figures(done.stdout, program) if done.returncode == 0 else None


def machine_jiffies():
    """Busy and total jiffies of all cores together (idle and iowait are not busy)."""
    with open("/proc/stat") as stat:
        fields = [float(value) for value in stat.readline().split()[1:9]]
    total = sum(fields)
    return total - fields[3] - fields[4], total


def load_average():
    """The one-minute load average."""
    with open("/proc/loadavg") as loadavg:
        return float(loadavg.read().split()[0])


def floor_comparison(liverate, floor, program, env, seconds, runs):
    """The program's running phase, then its floor at the frame rate the
    program has just drawn, runs times, each pair back to back so that both
    see the same load: medians, the ratio's range, the machine's load."""
    samples = {name: [] for name in ("ticks%nominal", "fps", "floor_fps", "cpu%", "floor_cpu%",
                                     "driven_floor_cpu%", "ratio", "driven_ratio")}
    busy_before, load_before = machine_jiffies(), load_average()
    timeout = seconds * 3 + 60
    for _ in range(runs):
        run = measured([liverate, program, str(seconds), "running"], program, env, timeout)
        if not run or float(run.get("fps", 0)) <= 0 or float(run.get("cpu%", 0)) <= 0:
            print(f"floor: {program}: no figures from the program's run", file=sys.stderr)
            return None
        floor_command = [floor, program, run["fps"], str(seconds)]
        drawn = measured(floor_command, program, env, timeout)
        driven = measured(floor_command + ["driven"], program, env, timeout)
        if not drawn or not driven or float(drawn.get("cpu%", 0)) <= 0 or float(driven.get("cpu%", 0)) <= 0:
            print(f"floor: {program}: no figures from its drawing floor", file=sys.stderr)
            return None
        cpu = float(run["cpu%"])
        for name, value in (("ticks%nominal", run["ticks%nominal"]), ("fps", run["fps"]),
                            ("floor_fps", drawn["fps"]), ("cpu%", cpu), ("floor_cpu%", drawn["cpu%"]),
                            ("driven_floor_cpu%", driven["cpu%"]), ("ratio", cpu / float(drawn["cpu%"])),
                            ("driven_ratio", cpu / float(driven["cpu%"]))):
            samples[name].append(float(value))
    busy_after = machine_jiffies()
    row = {name: f"{statistics.median(values):.1f}" for name, values in samples.items()}
    for name in ("ratio", "driven_ratio"):
        row[name] = f"{statistics.median(samples[name]):.2f}"
        row[name + "_min"] = f"{min(samples[name]):.2f}"
        row[name + "_max"] = f"{max(samples[name]):.2f}"
    total = busy_after[1] - busy_before[1]
    row["busy_cores"] = f"{os.cpu_count() * (busy_after[0] - busy_before[0]) / total:.1f}" if total > 0 else "?"
    row["load"] = f"{0.5 * (load_before + load_average()):.1f}"
    row["runs"] = str(runs)
    return row


def live_table(rows):
    """The live-rate figures as a table, one column a figure."""
    if not rows:
        return ""
    keys = list(rows[0][1])
    out = ["| build | " + " | ".join(f"`{key}`" for key in keys) + " |",
           "|---|" + "---|" * len(keys)]
    for program, row in rows:
        out.append(f"| `{program}` | " + " | ".join(row.get(key, "") for key in keys) + " |")
    return "\n".join(out)


def write_section(path, text):
    """Puts text under LIVE_SECTION in the file, in place of what was there
    (up to the next section of the same level), or at its end."""
    content = open(path).read() if os.path.exists(path) else ""
    section = f"{LIVE_SECTION}\n\n{text.rstrip()}\n"
    if LIVE_SECTION in content:
        head, rest = content.split(LIVE_SECTION, 1)
        following = rest.find("\n## ")
        content = head + section + (rest[following:] if following >= 0 else "")
    else:
        content = (content.rstrip() + "\n\n" if content.strip() else "") + section
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as out:
        out.write(content)


def write_csv(live, floors):
    """Every figure, one a row: bench/results/<date>-<host>.csv."""
    folder = os.path.join(ROOT, "bench", "results")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, f"{datetime.date.today().isoformat()}-{socket.gethostname()}.csv")
    with open(path, "w", newline="") as out:
        writer = csv.writer(out)
        writer.writerow(["program", "measure", "figure", "value", "cores"])
        for measure, rows in (("live", live), ("floor", floors)):
            for program, row in rows:
                for figure, value in row.items():
                    writer.writerow([program, measure, figure, value, os.cpu_count()])
    return path


def main(argv):
    parser = argparse.ArgumentParser(prog="scripts/bench.py", description=__doc__.split("\n\n")[0])
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--no-live", action="store_true")
    parser.add_argument("--live-only", action="store_true")
    parser.add_argument("--seconds", type=float, default=5)
    parser.add_argument("--floor-runs", type=int, default=4)
    parser.add_argument("--no-floor", action="store_true")
    parser.add_argument("--floor-only", action="store_true")
    options = parser.parse_args(argv)
    seconds = f"{options.seconds:g}"

    subprocess.run([os.path.join(ROOT, "scripts", "deps.sh"), "test"], check=True)
    # The plot is drawn with Debian's matplotlib.
    if subprocess.run(["/usr/bin/python3", "-c", "import matplotlib"], capture_output=True).returncode != 0:
        sudo = [] if os.getuid() == 0 else ["sudo"]
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        subprocess.run(sudo + ["apt-get", "update", "-qq"], env=env, check=True)
        subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "--no-install-recommends", "python3-matplotlib"],
                       env=env, check=True, stdout=subprocess.DEVNULL)
    os.makedirs(RESULTS, exist_ok=True)
    quiet = {"stdout": subprocess.DEVNULL, "check": True}
    subprocess.run(["cmake", "-S", ROOT, "-B", BUILD, "-DCMAKE_BUILD_TYPE=Release", "-DKESTREL_BENCH=ON",
                    "-DKESTREL_TESTS=OFF"], **quiet)
    jobs = os.environ.get("KESTREL_BENCH_JOBS", str(os.cpu_count()))
    subprocess.run(["cmake", "--build", BUILD, f"-j{jobs}", "--target", "kestrel_bench",
                    "kestrel_liverate"], **quiet)
    print(f"nproc: {os.cpu_count()}")
    if not (options.live_only or options.floor_only):
        json_path = os.path.join(RESULTS, "bench.json")
        with open(os.path.join(RESULTS, "bench.txt"), "w") as text:
            bench = subprocess.run([os.path.join(BUILD, "bench", "kestrel_bench"),
                                    f"--benchmark_min_time={0.1 if options.quick else 1}",
                                    f"--benchmark_out={json_path}", "--benchmark_out_format=json"],
                                   capture_output=True, text=True, check=True)
            text.write(bench.stdout)
        print(bench.stdout)
        subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "scripts", "plot_bench.py"), json_path,
                        os.path.join(ROOT, "docs", "bench.png")], check=True)
        print("plot: docs/bench.png")
    if options.no_live:
        return 0

    liverate = os.path.join(BUILD, "bench", "kestrel_liverate")
    programs = [line.split()[:2] for line in subprocess.run([liverate, "--list"], capture_output=True, text=True,
                                                        check=True).stdout.splitlines()]
    live, floors, failed = [], [], []
    # A display and a window manager of our own, as the window tests have theirs.
    with Desktop() as desktop:
        desktop.start_xvfb(screen=SCREEN)
        desktop.start_window_manager()
        if not options.floor_only:
            for program, _ in programs:
                row = measured([liverate, program, seconds], program, desktop.env, options.seconds * 8 + 30)
                if row:
                    live.append((program, row))
                else:
                    print(f"live rate: {program} gave no figures", file=sys.stderr)
                    failed.append(program)
            print(live_table(live))
        if not options.no_floor:
            for program, family in programs:
                floor = os.path.join(BUILD, "bench", f"kestrel_floor_{family}")
                row = floor_comparison(liverate, floor, program, desktop.env, options.seconds, options.floor_runs)
                if row:
                    floors.append((program, row))
                else:
                    failed.append(program)
    cores = os.cpu_count()
    parts = []
    if live:
        parts.append(f"Each build's live rates ({seconds} s a phase; `kestrel_liverate`'s figures, "
                     f"{cores} cores, load {load_average():.1f} at the end):\n\n" + live_table(live))
    if floors:
        parts.append("Each build against its drawing floor:\n\n" + floor_table.table(floors, cores))
    if parts:
        text = "\n\n".join(parts)
        print(text)
        write_section(PERFORMANCE, "Written by `scripts/bench.py`.\n\n" + text)
        print(f"tables: {os.path.relpath(PERFORMANCE, ROOT)}; figures: "
              f"{os.path.relpath(write_csv(live, floors), ROOT)}")
    if failed:
        print(f"live rate: FAILED for {' '.join(failed)}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
