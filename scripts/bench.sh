#!/usr/bin/env bash
# Benchmarks the two simulations' steps (JSON and a plot under docs/), then
# runs the live-rate harness on every build under its own Xvfb and openbox
# and prints their table; then each build against its drawing floor
# (bench/DrawingFloor.h), whose table goes into docs/performance.md.
# Usage: scripts/bench.sh [--quick] [--no-live] [--live-only] [--seconds N]
#                         [--floor-runs N] [--no-floor] [--floor-only]
#   --quick         shorter benchmark runs (0.1 s each instead of 1 s)
#   --seconds N     length of each live-rate phase (default 5)
#   --floor-runs N  program and floor runs, back to back, per build (default 4)
#   --no-floor      no floor comparison, docs/performance.md left as it is
#   --floor-only    the floor comparison alone
# Output: build/bench/results/{bench.json,bench.txt,liverate.txt,floor.txt},
#         docs/bench.png, the floor table in docs/performance.md
set -euo pipefail
cd "$(dirname "$0")/.."

min_time=1
live=1
bench=1
phase_seconds=5
floor_runs=4
floor=1
live_table=1
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) min_time=0.1 ;;
    --no-live) live=0 ;;
    --live-only) bench=0 ;;
    --seconds) phase_seconds="$2"; shift ;;
    --floor-runs) floor_runs="$2"; shift ;;
    --no-floor) floor=0 ;;
    --floor-only) bench=0; live_table=0 ;;
    *) echo "usage: $0 [--quick] [--no-live] [--live-only] [--seconds N] [--floor-runs N] [--no-floor]" \
            "[--floor-only]" >&2
       exit 2 ;;
  esac
  shift
done

scripts/deps.sh test
# The plot is drawn by Debian's python3 with Debian's matplotlib.
if ! /usr/bin/python3 -c 'import matplotlib' 2>/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends python3-matplotlib >/dev/null
fi

build=build/bench
results="$build/results"
mkdir -p "$results" docs
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTREL_BENCH=ON -DKESTREL_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target kestrel_bench kestrel_liverate >/dev/null

echo "nproc: $(nproc)"
if [ "$bench" -eq 1 ]; then
  "$build/bench/kestrel_bench" --benchmark_min_time="$min_time" \
    --benchmark_out="$results/bench.json" --benchmark_out_format=json | tee "$results/bench.txt"
  /usr/bin/python3 scripts/plot_bench.py "$results/bench.json" docs/bench.png
  echo "plot: docs/bench.png"
fi

[ "$live" -eq 1 ] || exit 0

# A display and a window manager of our own, started as the end-to-end tests
# start theirs.
source tests/e2e/display.sh
start_xvfb -screen 0 1280x1024x24
start_window_manager

# Every program of the build tables; one that gives no figures fails the run
# by name, after the others have been measured.
programs="$("$build/bench/kestrel_liverate" --list)"
failed=()
if [ "$live_table" -eq 1 ]; then
  : >"$results/liverate.txt"
  for program in $programs; do
    status=0
    output="$(timeout $((phase_seconds * 8 + 30)) "$build/bench/kestrel_liverate" "$program" \
                "$phase_seconds")" || status=$?
    if [ "$status" -ne 0 ] || ! grep "^$program " <<<"$output" >>"$results/liverate.txt"; then
      echo "live rate: $program gave no figures (status $status)" >&2
      failed+=("$program")
    fi
  done

  # key=value lines into a table.
  awk '
    NR == 1 {
      printf "%-16s", "program"
      for (i = 2; i <= NF; i++) { split($i, kv, "="); printf " %10s", kv[1] }
      printf "\n"
    }
    {
      printf "%-16s", $1
      for (i = 2; i <= NF; i++) { split($i, kv, "="); printf " %10s", kv[2] }
      printf "\n"
    }' "$results/liverate.txt"
fi

# Each build against its drawing floor: CPU time while running at the frame
# rate it draws, over the floor's at that rate (medians of the runs).
if [ "$floor" -eq 1 ]; then
  : >"$results/floor.txt"
  for program in $programs; do
    status=0
    output="$(timeout $((floor_runs * (phase_seconds * 3 + 30) + 30)) \
                "$build/bench/kestrel_liverate" --floor "$program" "$phase_seconds" "$floor_runs")" || status=$?
    if [ "$status" -ne 0 ] || ! grep "^$program " <<<"$output" >>"$results/floor.txt"; then
      echo "floor: $program gave no figures (status $status)" >&2
      failed+=("$program")
    fi
  done
  /usr/bin/python3 scripts/floor_table.py "$results/floor.txt" docs/performance.md "$(nproc)"
fi

if [ "${#failed[@]}" -gt 0 ]; then
  echo "live rate: FAILED for ${failed[*]}" >&2
  exit 1
fi
