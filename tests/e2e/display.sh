# Display for the tests that run real windows: an Xvfb of their own and an
# openbox on it. Sourced; the sourcing script provides $work (a temporary
# directory), the pids array (killed at exit) and wait_for.

# Starts an Xvfb on a free display (extra arguments go to Xvfb); sets DISPLAY.
# The display number is drawn at random and given: an Xvfb that searches for
# a free number itself (-displayfd alone) tries the numbers of servers already
# running and, when several start at once, unlinks their sockets (seen: nine
# servers, six sockets). Here -displayfd only reports that the server is up.
# -noreset: otherwise the server resets when its last client (the check
# below) leaves, and refuses the next one (openbox) while it does.
start_xvfb() {
    local attempt fifo number reported xvfb
    for attempt in $(seq 1 10); do
        number=$((1000 + RANDOM % 29000))
        [ -e "/tmp/.X$number-lock" ] && continue
        fifo="$work/displayfd.$number"
        mkfifo "$fifo"
        Xvfb ":$number" -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset "$@" 3>"$fifo" 2>"$work/xvfb.log" &
        xvfb=$!
        pids+=("$xvfb")
        if read -r -t 10 reported <"$fifo" && [ "$reported" = "$number" ] &&
            xdpyinfo -display ":$number" >/dev/null 2>&1; then
            export DISPLAY=":$number"
            return 0
        fi
        kill "$xvfb" 2>/dev/null
        wait "$xvfb" 2>/dev/null
    done
    echo "no Xvfb could be started" >&2
    cat "$work/xvfb.log" >&2
    exit 1
}

start_window_manager() {
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    pids+=($!)
    wait_for 10 wmctrl -m >/dev/null 2>&1 || {
        echo "openbox did not start on $DISPLAY" >&2
        cat "$work/openbox.log" >&2
        exit 1
    }
}
