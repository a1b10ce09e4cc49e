#!/usr/bin/env bash
# Drives one real program under its own Xvfb and openbox with real keys and
# mouse, and checks what it shows (screenshots), prints and returns.
#
# Usage: e2e.sh PROGRAM_PATH session|close|nodisplay|abuse|scaled2|scaled1.5
#   session    help lines; still at rest; p runs, p pauses, r resets once;
#              an arrow key moves the camera and Home brings it back; a
#              mouse drag moves it; e exits with 0
#   close      p, then the window manager closes the window: status 0
#   nodisplay  DISPLAY unset, empty, dead, refusing authorization, or
#              without GLX: status 1, only the help lines on stdout, nothing
#              on stderr
#   abuse      random keys, drags, wheel turns and resizes while running;
#              p and r still answer, e exits with 0 (abuse.sh)
#   scaled2    on a desktop scaled by 2 per screen, or by 1.5 globally, the
#   scaled1.5  scene, a seek, a drag and a wheel turn look as unscaled, and
#              Home brings back the start view (scaled.sh)
# Screenshots go to $KESTREL_E2E_SHOTS (default: a temporary directory), the
# session's README picture as PROGRAM.png. When KESTREL_SCREENSHOT_DIR is set,
# a passing session copies that picture there; docs/ gets its pictures, and
# its animations (KESTREL_ANIMATION_DIR, animation.sh), from scripts/gallery.sh.

set -uo pipefail

program_path="$1"
scenario="$2"
program="$(basename "$program_path")"

source "$(dirname "${BASH_SOURCE[0]}")/display.sh"
shots="${KESTREL_E2E_SHOTS:-$work}"
mkdir -p "$shots"
rm -f "$shots/$program.$scenario".*.png

failures=0
fail() {
    echo "FAIL [$program $scenario]: $*" >&2
    failures=$((failures + 1))
}
note() { echo "[$program $scenario] $*"; }

case "$program" in
kestrel_waves*) printf "To start/stop simulation press 'p'\nTo reset rain drops press 'r'\n" >"$work/help" ;;
*) printf "To start/stop simulation press 'p'\nTo restart simulation press 'r'" >"$work/help" ;;
esac


# Runs the program in the background with the given environment changes.
start_program() {
    env "$@" "$program_path" >"$work/out" 2>"$work/err" &
    program_pid=$!
    pids+=("$program_pid")
}

# Waits for the program to end; sets status (124 if it did not end in time).
wait_program() {
    if ! wait_for 30 eval '! kill -0 "$program_pid" 2>/dev/null'; then
        status=124
        return
    fi
    wait "$program_pid"
    status=$?
}

check_exit() {
    local expected="$1" what="$2"
    wait_program
    [ "$status" -eq "$expected" ] || fail "$what: status $status, expected $expected"
    cmp -s "$work/out" "$work/help" || fail "$what: stdout is not exactly the help lines: $(od -c "$work/out" | head -5)"
    [ ! -s "$work/err" ] || fail "$what: stderr not empty: $(head -c 600 "$work/err")"
}

find_window() {
    window="$(xdotool search --onlyvisible --name "^${program}\$" 2>/dev/null | head -1)"
    [ -n "$window" ]
}

# What could be seen of the program when a wait gave up, so that one failure
# can be told from another: its windows and their map state, whether it still
# runs, the ends of its stderr and of openbox's log.
window_report() {
    local ids id
    ids="$(xdotool search --name "^${program}\$" 2>/dev/null)"
    [ -n "$ids" ] || echo "  no window named $program at all"
    for id in $ids; do
        echo "  window $id: $(xwininfo -id "$id" 2>/dev/null |
            awk -F': *' '/ Width:/ { w = $2 } / Height:/ { h = $2 } /Map State:/ { print w "x" h ", " $2 }')"
    done
    kill -0 "$program_pid" 2>/dev/null || echo "  the program has ended"
    echo "  program's stderr: $(tail -c 600 "$work/err")"
    echo "  openbox's log: $(tail -n 5 "$work/openbox.log")"
}

# fail, telling what the last picture ($2) showed and what window_report sees.
fail_picture() {
    local seen="black: never drawn"
    if [ ! -s "$2" ]; then seen="none could be taken"
    elif drawn "$2"; then seen="drawn"
    fi
    fail "$1; last picture $2: $seen
$(window_report)"
}

# Saves a screenshot of the window as $shots/$program.$scenario.$1.png;
# echoes the path.
shot() {
    local path="$shots/$program.$scenario.$1.png"
    import -window "$window" "$path" 2>/dev/null
    echo "$path"
}
# Number of pixels that differ between two screenshots.
differing() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }

# Whether the viewer's drawing area (440 x 360 pixels, between the wheels)
# shows anything on its black background yet.
drawn() { [ "$(convert "$1" -crop 440x360+30+0 -format '%[fx:maxima>0.2]' info:)" = 1 ]; }

# Whether the viewer stands in its full decoration: above the left wheel a
# plain panel, not the black drawing area; icons in the right-hand button
# column; wheels and labels along the bottom.
decorated() {
    convert "$1" \( +clone -crop 30x240+0+0 -format '%[fx:standard_deviation<0.01 && mean>0.5]' -write info: +delete \) \
        \( +clone -crop 30x210+470+0 -format '%[fx:standard_deviation>0.1]' -write info: +delete \) \
        -crop 500x30+0+360 -format '%[fx:standard_deviation>0.1]' info: | grep -qx 111
}

# Waits until the scene is drawn and holds still (two shots 0.3 s apart
# agree); echoes the last shot. The deadline allows for a loaded machine.
settled() {
    local name="$1" previous current n=0 deadline=$((SECONDS + 30))
    previous="$(shot "$name.0")"
    current="$previous"
    while [ "$SECONDS" -lt "$deadline" ]; do
        sleep 0.3
        n=$((n + 1))
        current="$(shot "$name.$n")"
        if drawn "$current" && [ "$(differing "$previous" "$current")" = 0 ]; then
            echo "$current"
            return 0
        fi
        previous="$current"
    done
    echo "$current"
    return 1
}

# Takes shots named $1.0, $1.1, ... until the command that follows, given
# the path of the last shot, succeeds, for at most shot_seconds (30 unless
# set); echoes that path.
shot_until() {
    local name="$1" current n=0 deadline=$((SECONDS + ${shot_seconds:-30}))
    shift
    while :; do
        current="$(shot "$name.$n")"
        "$@" "$current" && break
        if [ "$SECONDS" -ge "$deadline" ]; then
            echo "$current"
            return 1
        fi
        n=$((n + 1))
        sleep 0.05
    done
    echo "$current"
}
unlike() { [ "$(differing "$1" "$2")" != 0 ]; }
# Waits until the picture differs from the shot $1; echoes the last shot.
changed() { shot_until "$2" unlike "$1"; }

open_program() {
    start_xvfb
    start_window_manager
    start_program
    wait_for 60 find_window || {
        fail "no visible window named $program appeared
$(window_report)"
        exit 1
    }
    focus_window
}

# Gives the window the keyboard focus. xdotool's --sync waits for it with no
# deadline of its own.
focus_window() {
    timeout 30 xdotool windowactivate --sync "$window" >/dev/null 2>&1
    timeout 30 xdotool windowfocus --sync "$window" || fail "the window did not get the keyboard focus
$(window_report)"
}

key() {
    xdotool key --delay 0 "$1"
}

# A slow drag from where the pointer is, six steps of $1 by $2 pixels,
# released after the mouse has stopped, so the viewer does not keep spinning.
drag_slowly() {
    xdotool mousedown 1
    local step
    for step in 1 2 3 4 5 6; do
        xdotool mousemove_relative -- "$1" "$2"
        sleep 0.03
    done
    sleep 0.5
    xdotool mouseup 1
    # On a loaded machine the release may still look like a flick and set the
    # view spinning; a click without motion stops it.
    sleep 0.3
    xdotool click 1
}

run_session() {
    open_program
    local rest running1 running2 paused reset again panned homed dragged
    rest="$(settled rest)" || fail_picture "at rest the picture did not come to a standstill" "$rest"
    decorated "$rest" || fail "the viewer lacks its decoration (wheels and buttons around the drawing area): $rest"
    sleep 0.5
    [ "$(differing "$rest" "$(shot rest.late)")" = 0 ] || fail "the picture changes at rest"

    key p
    # KESTREL_ANIMATION_DIR set: a few seconds of the run become PROGRAM.gif there.
    [ -z "${KESTREL_ANIMATION_DIR:-}" ] || { source "$(dirname "${BASH_SOURCE[0]}")/animation.sh" && record_animation; }
    running1="$(changed "$rest" running.1)" || fail_picture "p did not start the simulation (the picture stayed as at rest)" "$running1"
    running2="$(changed "$running1" running.2)" || fail_picture "running, the picture did not change between frames" "$running2"
    # The picture for the README: the particles as they hang before the drop
    # (they are down in a fraction of a second), or water the rain has had
    # two seconds to stir.
    if [[ "$program" == kestrel_waves* ]]; then
        sleep 2
        cp "$(shot running.3)" "$shots/$program.png"
    else
        cp "$rest" "$shots/$program.png"
    fi

    key p
    paused="$(settled paused)" || fail_picture "after the second p the picture does not hold still" "$paused"
    sleep 0.5
    [ "$(differing "$paused" "$(shot paused.late)")" = 0 ] || fail "paused, the picture still changes"

    key r
    reset="$(settled reset)" || fail_picture "after r while paused the picture does not hold still" "$reset"
    [ "$(differing "$paused" "$reset")" != 0 ] || fail "r while paused did not change the picture"
    sleep 0.5
    again="$(shot reset.late)"
    [ "$(differing "$reset" "$again")" = 0 ] || fail "after r while paused the picture changes"
    if [[ "$program" == kestrel_waves* ]]; then
        # Flat water looks as it did at the start; only the drops moved.
        local waves_before waves_after
        waves_before="$(differing "$rest" "$paused")"
        waves_after="$(differing "$rest" "$reset")"
        note "pixels unlike the start: $waves_before with waves, $waves_after after r"
        [ "$waves_after" -lt $((waves_before / 4)) ] || fail "r did not make the water flat ($waves_after vs $waves_before pixels)"
    fi

    key Left
    panned="$(settled panned)" || fail_picture "after an arrow key the picture does not hold still" "$panned"
    [ "$(differing "$again" "$panned")" != 0 ] || fail "the arrow key did not move the camera"
    key Home
    homed="$(settled home)" || fail_picture "after Home the picture does not hold still" "$homed"
    [ "$(differing "$again" "$homed")" = 0 ] || fail "Home did not bring back the start view"

    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove --window "$window" $((WIDTH / 2)) $((HEIGHT / 2))
    sleep 0.1
    drag_slowly 10 4
    dragged="$(settled dragged)" || fail_picture "after a mouse drag the picture does not hold still" "$dragged"
    [ "$(differing "$homed" "$dragged")" != 0 ] || fail "the mouse drag did not move the camera"

    key e
    check_exit 0 "e"
}

run_close() {
    open_program
    local rest running
    rest="$(settled rest)" || fail_picture "at rest the picture did not come to a standstill" "$rest"
    key p
    running="$(changed "$rest" running)" || fail_picture "p did not start the simulation (the picture stayed as at rest)" "$running"
    wmctrl -i -c "$window"
    check_exit 0 "closed by the window manager while running"
}

run_nodisplay() {
    start_program -u DISPLAY
    check_exit 1 "DISPLAY unset"
    start_program DISPLAY=
    check_exit 1 "DISPLAY empty"
    local dead=$((30000 + RANDOM % 1000))
    while [ -e "/tmp/.X11-unix/X$dead" ] || [ -e "/tmp/.X$dead-lock" ]; do dead=$((dead + 1)); done
    start_program DISPLAY=":$dead"
    check_exit 1 "DISPLAY :$dead with no server"
    # A server that wants a cookie the program does not have. The server
    # takes every cookie in its file whatever the display; the test's own
    # cookie is a wildcard (family ffff, no display number), so start_xvfb
    # can reach the server before its number is known.
    local cookie
    cookie="$(mcookie)"
    : >"$work/server.auth"
    : >"$work/granted.auth"
    xauth -q -f "$work/server.auth" add :0 . "$cookie"
    echo "ffff 0000  0000  0012 4d49542d4d414749432d434f4f4b49452d31 0010 $cookie" |
        xauth -q -f "$work/granted.auth" nmerge -
    : >"$work/refused.auth"
    XAUTHORITY="$work/granted.auth" start_xvfb -auth "$work/server.auth"
    if XAUTHORITY="$work/refused.auth" xdpyinfo >/dev/null 2>&1; then
        fail "the server on $DISPLAY lets a client in without its cookie"
    fi
    start_program XAUTHORITY="$work/refused.auth"
    check_exit 1 "display refusing authorization"
    start_xvfb -extension GLX
    start_program
    check_exit 1 "display without GLX"
}

case "$scenario" in
session) run_session ;;
close) run_close ;;
nodisplay) run_nodisplay ;;
abuse)
    source "$(dirname "${BASH_SOURCE[0]}")/abuse.sh"
    run_abuse
    ;;
scaled2 | scaled1.5)
    source "$(dirname "${BASH_SOURCE[0]}")/scaled.sh"
    run_scaled
    ;;
*)
    echo "unknown scenario $scenario" >&2
    exit 2
    ;;
esac

[ "$failures" -eq 0 ] || exit 1
if [ "$scenario" = session ] && [ -n "${KESTREL_SCREENSHOT_DIR:-}" ]; then
    cp "$shots/$program.png" "$KESTREL_SCREENSHOT_DIR/$program.png"
fi
note "passed"
