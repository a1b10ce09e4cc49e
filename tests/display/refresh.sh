#!/usr/bin/env bash
# Runs the live-rate harness on one program under its own Xvfb and openbox,
# on emulated displays whose swaps wait for a 60 Hz or a 30 Hz refresh (the
# preloaded library beside this script), and judges from the library's log
# what the program asked of each display (swaps.py): after the first frame
# no swap may wait, and no call may go to a swap control the screen lacks.
# The rates the harness measures are printed, never judged: a busy machine
# loses ticks on any display.
#
# Each display is a row: its name, then what its screen and its client
# library list of the swap controls (- for the library's defaults):
#   waiting      a driver whose swaps wait, offering all three, as most do
#   client-only  the client library knows more than the screen has: a program
#                that reads the client's string calls an EXT that does nothing
#   tear-only    the screen has GLX_EXT_swap_control_tear but not the shorter
#                name: a program that matches names by their start calls EXT
#
# Usage: refresh.sh LIVERATE_PATH PROGRAM DISPLAY... [-- PHASE_SECONDS]
#   DISPLAY: waiting | client-only | tear-only

set -uo pipefail

liverate="$1"
program="$2"
shift 2
displays=()
phase_seconds=4
while [ $# -gt 0 ]; do
    if [ "$1" = -- ]; then
        phase_seconds="$2"
        break
    fi
    displays+=("$1")
    shift
done

#          name         screen lists                                      client lists
rows=("    waiting      -                                                 -"
      "    client-only  GLX_MESA_swap_control                             GLX_EXT_swap_control,GLX_MESA_swap_control,GLX_SGI_swap_control"
      "    tear-only    GLX_EXT_swap_control_tear,GLX_MESA_swap_control   GLX_EXT_swap_control,GLX_EXT_swap_control_tear,GLX_MESA_swap_control")

here="$(dirname "${BASH_SOURCE[0]}")"
source "$here/../e2e/display.sh"
start_xvfb
start_window_manager
# The rate the program's screen reports, which its frames are paced to:
# Xvfb's, as Qt reads it.
screen_hz=60

# Echoes the value of key $1 in the harness's line of figures.
figure() { tr ' ' '\n' <"$work/figures" | sed -n "s/^$1=//p"; }

status=0
for name in "${displays[@]}"; do
    row="$(printf '%s\n' "${rows[@]}" | awk -v n="$name" '$1 == n')"
    if [ -z "$row" ]; then
        echo "FAIL [$program]: no display named $name" >&2
        exit 2
    fi
    read -r _ screen client <<<"$row"
    log="$work/swaps.$name"
    : >"$log"
    env_for_display=(KESTREL_SWAP_LOG="$log")
    [ "$screen" = - ] || env_for_display+=(KESTREL_FAKE_GLX_SCREEN="${screen//,/ }")
    [ "$client" = - ] || env_for_display+=(KESTREL_FAKE_GLX_CLIENT="${client//,/ }")

    echo "[$program] display $name: screen lists ${screen//,/ }, client lists ${client//,/ }"
    env "${env_for_display[@]}" timeout $((phase_seconds * 3 + 120)) \
        "$liverate" "$program" "$phase_seconds" display >"$work/out" 2>"$work/err"
    harness=$?
    grep "^$program " "$work/out" >"$work/figures"
    grep "^$program: " "$work/out"  # the harness's notes, such as a rate the machine fell short of
    if [ "$harness" -ne 0 ] || [ ! -s "$work/figures" ]; then
        echo "FAIL [$program] display $name: the harness ended with status $harness and no figures" >&2
        cat "$work/err" >&2
        status=1
        continue
    fi
    echo "[$program] display $name: $(figure 'ticks%60Hz') % of the nominal rate at 60 Hz," \
        "$(figure 'ticks%30Hz') % at 30 Hz (no wait: $(figure 'ticks%nominal') %)"
    python3 "$here/swaps.py" "$log" "$screen_hz" "[$program] display $name:" || status=1
done
[ "$status" -eq 0 ] && echo "[$program] passed"
exit "$status"
