#!/usr/bin/env bash
# Abuses the real window of each of the seven programs with 10^4 random key
# strokes (or the count given), drags, wheel turns and resizes, each under
# its own Xvfb, all at once; then p, r and e must still work.
# Usage: scripts/abuse.sh [strokes]   (KESTREL_ABUSE_BUILD: build tree;
#        KESTREL_JOBS: builds and programs at once, default the core count)
# Each test prints its stream's seed; KESTREL_ABUSE_SEED=N replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
strokes="${1:-10000}"
build="${KESTREL_ABUSE_BUILD:-build/hard}"
jobs="${KESTREL_JOBS:-$(nproc)}"
scripts/deps.sh test
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs"
KESTREL_ABUSE_KEYS="$strokes" ctest --test-dir "$build" -R '^e2e\..*\.abuse$' \
    -j"$jobs" --timeout $((strokes / 20 + 360)) --output-on-failure -V | grep -E '\] (sent|passed)|FAIL'
