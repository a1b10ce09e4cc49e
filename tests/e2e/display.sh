# Sourced: an Xvfb and an openbox of the calling script's own, so that
# several scripts can run at once. Sourcing makes $work (a temporary
# directory, also the XDG_RUNTIME_DIR's home) and a pids array; what is
# started here or by the caller joins pids, and both are ended and removed
# when the caller exits. Works under set -e as well as without it.

work="$(mktemp -d)"
# Qt warns when XDG_RUNTIME_DIR is unset or not private.
mkdir -m 0700 "$work/xdg"
export XDG_RUNTIME_DIR="$work/xdg"
pids=()
end_display() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap end_display EXIT

# Polls a command until it succeeds, for at most $1 seconds.
wait_for() {
    local seconds="$1"
    shift
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# Starts an Xvfb on a free display (extra arguments go to Xvfb, after the
# default 800x600 screen, which a -screen 0 among them replaces); exports
# DISPLAY. The display number is drawn at random and given: an Xvfb that
# searches for a free number itself (-displayfd alone) tries the numbers of
# servers already running and, when several start at once, unlinks their
# sockets (seen: nine servers, six sockets). Here -displayfd only reports that
# the server is up. -noreset: otherwise the server resets when its last client
# (the check below) leaves, and refuses the next one while it does.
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
        # A loaded machine can take seconds to bring a server up; a server
        # that fails closes the pipe at once.
        if read -r -t 60 reported <"$fifo" && [ "$reported" = "$number" ] &&
            xdpyinfo -display ":$number" >/dev/null 2>&1; then
            export DISPLAY=":$number"
            return 0
        fi
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    done
    echo "no Xvfb could be started" >&2
    cat "$work/xvfb.log" >&2
    exit 1
}

# Starts openbox on $DISPLAY and returns once it manages new windows. openbox
# answers queries (wmctrl -m) as soon as it holds the screen, before it has
# loaded its theme and taken stock of the windows already there; a window
# mapped in that gap is never managed and never shows. --startup runs its
# command just before openbox enters its event loop, past that gap. The
# deadline is generous: on a fresh install openbox's start alone, rescanning
# stale font caches, has taken over a second.
start_window_manager() {
    local ready="$work/openbox.ready" openbox deadline=$((SECONDS + 60))
    rm -f "$ready"
    openbox --sm-disable --startup "touch '$ready'" >"$work/openbox.log" 2>&1 &
    openbox=$!
    pids+=("$openbox")
    until [ -e "$ready" ]; do
        if [ "$SECONDS" -ge "$deadline" ] || ! kill -0 "$openbox" 2>/dev/null; then
            echo "openbox did not start on $DISPLAY" >&2
            cat "$work/openbox.log" >&2
            exit 1
        fi
        sleep 0.05
    done
}
