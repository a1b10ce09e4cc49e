#!/usr/bin/env bash
# Runs a test executable (with its arguments) on a private Xvfb of its own.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/display.sh"
start_xvfb
"$@"
