#!/usr/bin/env bash
# Runs the world of each row of the build tables headless for 10^6 ticks (or
# the count given), one process a world, and prints its figures: peak RSS
# after warm-up and at the end, heap in use, allocations after warm-up, the
# fullest cell lists.
# Usage: scripts/longrun.sh [ticks]
set -euo pipefail
cd "$(dirname "$0")/.."
ticks="${1:-1000000}"
build="${KESTREL_LONGRUN_BUILD:-build/hard}"
scripts/deps.sh test
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target longrun_test
test_binary="$build/tests/longrun/longrun_test"

filters="$("$test_binary" --gtest_list_tests | awk '
    /^[^ ]/ { suite = $1 }
    /^  /   { print suite $1 }')"
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT
start=$SECONDS
# shellcheck disable=SC2016
echo "$filters" | xargs -P "$(nproc)" -I{} sh -c '
    log="$1/$(echo "$2" | tr / _).log"
    KESTREL_LONGRUN_TICKS="$3" DISPLAY= "$4" --gtest_filter="$2" >"$log" 2>&1 ||
        { echo "FAILED: $2"; cat "$log"; exit 1; }' _ "$logs" {} "$ticks" "$test_binary" || status=1
grep -h " ticks;" "$logs"/*.log
echo "$(echo "$filters" | wc -l) worlds, $ticks ticks each, in $((SECONDS - start)) s"
exit "${status:-0}"
