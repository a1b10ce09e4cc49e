#!/usr/bin/env bash
# Runs the live-rate harness on one program under its own Xvfb and openbox
# and fails when, on a display whose swaps wait for a 60 Hz or a 30 Hz
# refresh (emulated by the preloaded library beside this script), the world
# steps at under 97 % of its nominal rate. Ticks are counted against wall
# time over whole phases of a few seconds. A machine under load also loses
# ticks now and then, on any display; so a run that falls short is run again,
# up to three times: a program whose swaps wait falls every time, to the
# refresh rate (the particles to 30 % at 60 Hz, the water to 60 % at 30 Hz).
#
# Usage: refresh.sh LIVERATE_PATH PROGRAM [PHASE_SECONDS]

set -uo pipefail

liverate="$1"
program="$2"
phase_seconds="${3:-4}"
floor=97

source "$(dirname "${BASH_SOURCE[0]}")/../e2e/display.sh"
start_xvfb
start_window_manager

# Echoes the value of key $1 in the harness's line of figures.
figure() { tr ' ' '\n' <"$work/figures" | sed -n "s/^$1=//p"; }

for attempt in 1 2 3; do
    timeout $((phase_seconds * 3 + 60)) "$liverate" "$program" "$phase_seconds" display 2>"$work/err" |
        grep "^$program " >"$work/figures"
    at60="$(figure 'ticks%60Hz')"
    at30="$(figure 'ticks%30Hz')"
    if [ -z "$at60" ] || [ -z "$at30" ]; then
        echo "FAIL [$program]: the harness printed no display figures" >&2
        cat "$work/err" >&2
        exit 1
    fi
    echo "[$program] attempt $attempt: $at60 % of the nominal rate at 60 Hz, $at30 % at 30 Hz" \
        "(no wait: $(figure 'ticks%nominal') %)"
    if awk -v a="$at60" -v b="$at30" -v f="$floor" 'BEGIN { exit !(a >= f && b >= f) }'; then
        echo "[$program] passed"
        exit 0
    fi
done
echo "FAIL [$program]: under $floor % of the nominal rate on a display that waits for its refresh" >&2
exit 1
