#!/usr/bin/env bash
# Runs one world of the long-run test under valgrind memcheck at two lengths:
# no invalid access or other memory error in either, and no more memory lost
# after the longer run than after the shorter one.
# Usage: memcheck.sh LONGRUN_TEST GTEST_FILTER [SHORT_TICKS LONG_TICKS]
set -uo pipefail

test_binary="$1"
filter="$2"
short_ticks="${3:-25}"
long_ticks="${4:-250}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Bytes reported as lost of one kind ("definitely", "indirectly", "possibly").
lost() { sed -n "s/.*$2 lost: \([0-9,]*\) bytes.*/\1/p" "$1" | tr -d , | head -1; }

failures=0
run() {
    local ticks="$1" log="$work/memcheck.$1.log"
    # nouserintercepts: the test's own operator new (which counts blocks)
    # stays in place and valgrind tracks the malloc beneath it.
    KESTREL_LONGRUN_TICKS="$ticks" DISPLAY= valgrind --tool=memcheck \
        --soname-synonyms=somalloc=nouserintercepts --leak-check=full \
        --errors-for-leak-kinds=none --track-origins=yes --num-callers=30 \
        --error-exitcode=99 --log-file="$log" \
        "$test_binary" --gtest_filter="$filter" >"$work/out.$ticks" 2>&1
    local status=$?
    # A filter that names no test runs nothing, and would pass.
    grep -h "ticks;" "$work/out.$ticks" ||
        { echo "FAIL: $ticks ticks: no world ran for $filter" >&2; failures=$((failures + 1)); }
    if [ "$status" -ne 0 ]; then
        echo "FAIL: $ticks ticks: status $status" >&2
        cat "$work/out.$ticks" >&2
        grep -A30 -E "Invalid|uninitialised|Mismatched|ERROR SUMMARY" "$log" | head -80 >&2
        failures=$((failures + 1))
    fi
    grep -q "ERROR SUMMARY: 0 errors" "$log" || { echo "FAIL: $ticks ticks: memory errors" >&2; failures=$((failures + 1)); }
}

run "$short_ticks"
run "$long_ticks"
for kind in definitely indirectly possibly; do
    short="$(lost "$work/memcheck.$short_ticks.log" "$kind")"
    long="$(lost "$work/memcheck.$long_ticks.log" "$kind")"
    echo "$kind lost: ${short:-0} bytes after $short_ticks ticks, ${long:-0} after $long_ticks"
    [ "${long:-0}" -le "${short:-0}" ] || { echo "FAIL: $kind lost grows with the run" >&2; failures=$((failures + 1)); }
done
[ "$failures" -eq 0 ]
