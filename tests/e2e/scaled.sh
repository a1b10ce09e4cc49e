# Sourced by e2e.sh: the scenarios of a scaled (high-DPI) desktop.
#   scaled2    QT_SCREEN_SCALE_FACTORS=2, as KDE sets it for 200 %
#   scaled1.5  QT_SCALE_FACTOR=1.5
# The program runs twice, unscaled and scaled, each on its own display and
# with time() fixed (the library KESTREL_FIXED_TIME names, preloaded) so both
# draw the same random scene. Both runs take the same steps, given in
# device-independent pixels: rest, a seek (s, then a click), a mouse drag, a
# wheel turn, each followed by Home. After each step the scaled window,
# shrunk to the unscaled window's size, must show the unscaled picture in the
# viewer's drawing area, and Home must bring back the scaled start picture.
#
# Tolerance, measured on llvmpipe: RMSE (0 to 1) of the drawing areas, both
# blurred by a pixel first, since shrinking blends the edges that the
# unscaled picture draws hard. A correct scaled picture differs by 0.004 to
# 0.05: water the least, the particles the most, as Coin tessellates a
# sphere by its size on screen and at 2 draws it rounder. Drawn in the wrong
# pixels, the scene differs by 0.11 or more (particles: mostly black), and a
# seek or drag mapped to the wrong pixels by 0.13 or more.
scaled_rmse_limit=0.075
# The viewer's drawing area in an unscaled window, as drawn() has it.
drawing_area=440x360+30+0
# A display big enough for a window scaled by 2 (1000 x 780 pixels).
scaled_screen=1600x1200x24

# Opens the program on a large display; the arguments are environment
# changes for the program.
open_on_large_display() {
    start_xvfb -screen 0 "$scaled_screen"
    start_window_manager
    start_program LD_PRELOAD="$KESTREL_FIXED_TIME" "$@"
    wait_for 60 find_window || {
        fail "no visible window named $program appeared ($*)
$(window_report)"
        exit 1
    }
    focus_window
}

# A length in device-independent pixels in the display's pixels: $ratio
# of them to each.
scaled() { awk -v r="$ratio" -v n="$1" 'BEGIN { printf "%d", n * r }'; }

# Moves the pointer to a point of the drawing area given in device-
# independent pixels from its top left.
point_at() { xdotool mousemove --window "$window" "$(scaled $(($1 + 30)))" "$(scaled "$2")"; }

# Waits for a step's picture to hold still and keeps it as pictures[$run.$1].
take_picture() {
    pictures[$run.$1]="$(settled "$run.$1")" ||
        fail_picture "$run: after the $1 the picture does not hold still" "${pictures[$run.$1]}"
}

# After a step the camera must have moved, and Home must bring back the
# start picture.
check_step() {
    take_picture "$1"
    [ "$(differing "${pictures[$run.rest]}" "${pictures[$run.$1]}")" != 0 ] ||
        fail "$run: the $1 did not move the camera"
    key Home
    take_picture "$1.home"
    [ "$(differing "${pictures[$run.rest]}" "${pictures[$run.$1.home]}")" = 0 ] ||
        fail "$run: Home after the $1 did not bring back the start view"
}

# Runs the program once and takes every step; $run names the run, $ratio is
# its scale factor, the arguments are its environment changes.
take_steps() {
    open_on_large_display "$@"
    take_picture rest

    key s
    point_at 220 180
    xdotool click 1
    check_step seek

    point_at 220 180
    sleep 0.1
    drag_slowly "$(scaled 10)" "$(scaled 4)"
    check_step drag

    point_at 220 180
    xdotool click 4
    check_step wheel

    key e
    check_exit 0 "$run: e"
}

# RMSE (0 to 1) between the drawing areas of an unscaled picture and of a
# scaled one shrunk to the unscaled picture's size, both blurred by a pixel.
drawing_area_rmse() {
    local size
    size="$(identify -format '%wx%h' "$1")"
    convert "$1" -crop "$drawing_area" +repage -blur 0x1 "$work/unscaled.png"
    convert "$2" -resize "$size!" -crop "$drawing_area" +repage -blur 0x1 "$work/scaled.png"
    compare -metric RMSE "$work/unscaled.png" "$work/scaled.png" null: 2>&1 | sed 's/.*(\(.*\)).*/\1/'
}

run_scaled() {
    local -a scaling
    local scaled_ratio
    case "$scenario" in
    scaled2) scaling=(QT_SCREEN_SCALE_FACTORS=2) scaled_ratio=2 ;;
    scaled1.5) scaling=(QT_SCALE_FACTOR=1.5) scaled_ratio=1.5 ;;
    esac
    [ -f "${KESTREL_FIXED_TIME:-}" ] || {
        fail "KESTREL_FIXED_TIME does not name the fixed-time library"
        return
    }
    declare -gA pictures=()
    run=unscaled ratio=1 take_steps
    run=scaled ratio="$scaled_ratio" take_steps "${scaling[@]}"

    local step rmse
    for step in rest seek drag wheel; do
        rmse="$(drawing_area_rmse "${pictures[unscaled.$step]}" "${pictures[scaled.$step]}")"
        note "${scaling[*]}, $step: RMSE $rmse against the unscaled picture"
        awk -v a="$rmse" -v b="$scaled_rmse_limit" 'BEGIN { exit !(a <= b) }' ||
            fail "${scaling[*]}, $step: the scaled picture is not the unscaled one (RMSE $rmse > $scaled_rmse_limit)"
    done
}
