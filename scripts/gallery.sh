#!/usr/bin/env bash
# Retakes the README's gallery into docs/: each build's picture from its
# end-to-end session, and the animations of kestrel_100 and kestrel_waves_d
# from a second run of their sessions (the animation delays a session's
# later pictures, so the two runs are kept apart).
# Usage: scripts/gallery.sh   (KESTREL_TEST_BUILD: build tree, default build/test)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
build="${KESTREL_TEST_BUILD:-build/test}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"
KESTREL_SCREENSHOT_DIR="$PWD/docs" \
    ctest --test-dir "$build" -R '^e2e\..*\.session$' -j"$(nproc)" --output-on-failure
# One at a time: frames come as fast as the machine takes screenshots.
KESTREL_ANIMATION_DIR="$PWD/docs" \
    ctest --test-dir "$build" -R '^e2e\.(kestrel_100|kestrel_waves_d)\.session$' --output-on-failure
