#!/usr/bin/env bash
# Builds one program of the build tables (particles/ParticleBuilds.h,
# waves/RainBuilds.h) and runs it; kestrel_100 unless named.
# Usage: scripts/run.sh [PROGRAM]    scripts/run.sh --help lists the programs
# KESTREL_QT=6 builds it against SoQt for Qt 6, in build/release-qt6.
set -euo pipefail
cd "$(dirname "$0")/.."
program="${1:-kestrel_100}"
scripts/deps.sh run
qt="${KESTREL_QT:-5}"
build=build/release
[ "$qt" = 5 ] || build="$build-qt$qt"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTREL_TESTS=OFF -DKESTREL_QT="$qt" >/dev/null

# The programs as CMake read them out of the tables.
list_programs() {
    echo "usage: scripts/run.sh [PROGRAM]   (default kestrel_100)"
    echo "programs, from particles/ParticleBuilds.h and waves/RainBuilds.h:"
    awk -F '\t' '{ printf "  %-18s %-10s %s\n", $1, $2, $3 }' "$build/programs.tsv"
}
case "$program" in
-h | --help)
    list_programs
    exit 0
    ;;
esac
if ! cut -f1 "$build/programs.tsv" | grep -qxF -- "$program"; then
    echo "scripts/run.sh: no program named '$program'" >&2
    list_programs >&2
    exit 2
fi
cmake --build "$build" -j"$(nproc)" --target "$program"
exec "$build/$program"
