#!/usr/bin/env bash
# The benchmarks: scripts/bench.py (its header says what it runs and where
# the figures go).
exec /usr/bin/python3 "$(dirname "$0")/bench.py" "$@"
