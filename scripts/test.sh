#!/usr/bin/env bash
# Builds everything and runs every test, twice over:
#  - the plain build: headless tests, valgrind memcheck over short runs of
#    each world, and the real windows under Xvfb (the tests start it);
#  - a build under AddressSanitizer and UndefinedBehaviorSanitizer: the
#    headless tests, and the programs started without a usable display and
#    under random input (the screenshot sessions are left to the plain build:
#    their timing does not hold in a build this much slower);
#  - a build with Clang: its headless tests (the same bits from a second
#    compiler);
#  then the Windows programs, cross-built with mingw-w64, and their tests
#  under Wine (scripts/windows.sh), unless --no-windows.
# Usage: scripts/test.sh [--no-windows]
# Build trees: build/test, build/asan and build/clang (KESTREL_TEST_BUILD,
# KESTREL_ASAN_BUILD and KESTREL_CLANG_BUILD move them). KESTREL_JOBS caps
# the parallel builds and tests (default: the core count). KESTREL_QT=6
# builds the Linux trees against SoQt for Qt 6, in build/test-qt6,
# build/asan-qt6 and build/clang-qt6.
set -euo pipefail
cd "$(dirname "$0")/.."
windows=1
usage() { echo "usage: scripts/test.sh [--no-windows]" >&2; exit 2; }
(( $# <= 1 )) || usage
case "${1:-}" in
  "") ;;
  --no-windows) windows=0 ;;
  *) usage ;;
esac
scripts/deps.sh test
[ "$windows" -eq 0 ] || scripts/deps.sh windows
jobs="${KESTREL_JOBS:-$(nproc)}"
qt="${KESTREL_QT:-5}"
suffix=""
[ "$qt" = 5 ] || suffix="-qt$qt"
plain="${KESTREL_TEST_BUILD:-build/test$suffix}"
asan="${KESTREL_ASAN_BUILD:-build/asan$suffix}"
clang="${KESTREL_CLANG_BUILD:-build/clang$suffix}"

cmake -S . -B "$plain" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTREL_BENCH=ON -DKESTREL_QT="$qt" >/dev/null
cmake --build "$plain" -j"$jobs"
cmake -S . -B "$asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTREL_SANITIZE=ON -DKESTREL_QT="$qt" >/dev/null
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
    ctest --test-dir "$asan" --output-on-failure -j"$jobs" -E '^e2e(\.|_harness\.)' || status=1
# LeakSanitizer's own tracer now and then crashes while it stops the
# program's threads at exit (a fault of the sanitizer runtime, about once in
# a hundred runs); the e2e harness then runs that scenario once more.
ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1" \
    LSAN_OPTIONS="suppressions=$PWD/tests/sanitize/lsan.supp:print_suppressions=0" \
    ctest --test-dir "$asan" --output-on-failure -j"$jobs" -R '^e2e\..*\.(nodisplay|abuse)$' || status=1

# Clang: the whole project builds (benchmarks too), and its headless tests
# (digests among them) pass.
cmake -S . -B "$clang" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DKESTREL_QT="$qt" \
    -DKESTREL_BENCH=ON >/dev/null
cmake --build "$clang" -j"$jobs" || status=1
ctest --test-dir "$clang" --output-on-failure -j"$jobs" \
    -E '^(e2e|e2e_harness|window|display|memcheck|package|scripts)\.' || status=1

linux=passed
[ "$status" -eq 0 ] || linux=FAILED

# --- Windows -------------------------------------------------------------
# The seven programs cross-built for Windows with mingw-w64 (Coin and SoWin
# built once into a cache from the sources cmake/windows-deps.tsv pins),
# their headless suites, sessions and zip under Wine on Xvfb
# (scripts/windows.sh). Status 3: it could not get the sources.
if [ "$windows" -eq 0 ]; then
  echo "test.sh: Linux trees $linux; Windows skipped (--no-windows): its build and tests did not run"
  exit "$status"
fi
windows_status=0
KESTREL_WINDOWS_JOBS="$jobs" scripts/windows.sh test || windows_status=$?
if [ "$windows_status" -eq 3 ]; then
  echo "test.sh: Linux trees $linux; the Windows part could not run: no Coin and SoWin sources (windows.sh said why, above)."
  echo "test.sh: to go on, point KESTREL_THIRD_PARTY at a folder of the tarballs that cmake/windows-deps.tsv names, or run scripts/test.sh --no-windows (the Linux trees only)."
  exit 1
fi
windows=passed
[ "$windows_status" -eq 0 ] || { windows=FAILED; status=1; }
echo "test.sh: Linux trees $linux; Windows $windows"
exit "$status"
