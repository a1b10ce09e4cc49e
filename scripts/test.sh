#!/usr/bin/env bash
# Builds everything and runs every test, twice over:
#  - the plain build: headless tests, valgrind memcheck over short runs of
#    each world, and the real windows under Xvfb (the tests start it);
#  - a build under AddressSanitizer and UndefinedBehaviorSanitizer: the
#    headless tests, and the programs started without a usable display and
#    under random input (the screenshot sessions are left to the plain build:
#    their timing does not hold in a build this much slower).
# Build trees: build/test, build/asan and build/scalar (KESTREL_TEST_BUILD,
# KESTREL_ASAN_BUILD and KESTREL_SCALAR_BUILD move them).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
jobs="$(nproc)"
plain="${KESTREL_TEST_BUILD:-build/test}"
asan="${KESTREL_ASAN_BUILD:-build/asan}"

cmake -S . -B "$plain" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTREL_BENCH=ON >/dev/null
cmake --build "$plain" -j"$jobs"
cmake -S . -B "$asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTREL_SANITIZE=ON >/dev/null
cmake --build "$asan" -j"$jobs"

status=0
ctest --test-dir "$plain" --output-on-failure -j"$jobs" || status=1

# Under the sanitizers: the headless tests with leak checking off, since by
# design the worlds are never freed (the program keeps them to the end) and
# every test that drops one would report it; lost memory that grows with a
# run is what matters, and memcheck and the long-run test look for that.
# Then the programs themselves, without a usable display and under random
# input, with leak checking on; what Coin, fontconfig and D-Bus keep to the
# end is theirs (tests/sanitize/lsan.supp).
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ASAN_OPTIONS="detect_leaks=0:detect_stack_use_after_return=1" \
    ctest --test-dir "$asan" --output-on-failure -j"$jobs" -E '^e2e\.' || status=1
# LeakSanitizer's own tracer now and then crashes while it stops the
# program's threads at exit ("Tracer caught signal 11 ... LeakSanitizer has
# encountered a fatal error"; seen once in about a hundred runs, a fault of
# the sanitizer runtime): the check then says nothing about leaks either way.
# Only when every failure is that crash, the failed tests run once more.
leak_checked() {
    ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1" \
        LSAN_OPTIONS="suppressions=$PWD/tests/sanitize/lsan.supp:print_suppressions=0" \
        ctest --test-dir "$asan" --output-on-failure -j"$jobs" "$@"
}
leak_log="$asan/leak-checked.log"
if ! leak_checked -R '^e2e\..*\.(nodisplay|abuse)$' 2>&1 | tee "$leak_log"; then
    failed_tests="$(grep -c '\*\*\*Failed' "$leak_log" || true)"
    tracer_crashes="$(grep -c 'LeakSanitizer has encountered a fatal error' "$leak_log" || true)"
    other_faults="$(grep '^FAIL \[' "$leak_log" |
        grep -cv -e ': status 1, expected 0$' -e 'stderr not empty: Tracer caught signal' || true)"
    if [ "$failed_tests" -gt 0 ] && [ "$failed_tests" -eq "$tracer_crashes" ] && [ "$other_faults" -eq 0 ]; then
        echo "LeakSanitizer's tracer crashed in $tracer_crashes test(s); running them again"
        leak_checked --rerun-failed || status=1
    else
        status=1
    fi
fi

# The plain pair-term loop that SSE2 builds replace gives the same bits: the
# digest and the particle tests again, on a small build of it.
scalar="${KESTREL_SCALAR_BUILD:-build/scalar}"
cmake -S . -B "$scalar" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTREL_SCALAR_PAIR_TERMS=ON >/dev/null
cmake --build "$scalar" -j"$jobs" --target particles_test digest_test
"$scalar/tests/particles/particles_test" --gtest_brief=1 || status=1
"$scalar/tests/digest/digest_test" --gtest_brief=1 || status=1

# --- Windows -------------------------------------------------------------
# The seven programs cross-built for Windows with mingw-w64 (Coin and SoWin
# from ../shared/third-party, built once into a cache), their headless
# suites, sessions and zip under Wine on Xvfb (scripts/windows.sh).
KESTREL_WINDOWS_JOBS="$jobs" scripts/windows.sh test || status=1
# -------------------------------------------------------------------------

exit "$status"
