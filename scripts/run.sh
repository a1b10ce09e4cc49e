#!/usr/bin/env bash
# Builds the programs and runs one of them (default kestrel_100).
# Usage: scripts/run.sh [PROGRAM]   (any program of the build tables:
#   particles/ParticleBuilds.h, waves/RainBuilds.h)
set -euo pipefail
cd "$(dirname "$0")/.."
program="${1:-kestrel_100}"
scripts/deps.sh run
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DKESTREL_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)" --target "$program"
exec "build/release/$program"
