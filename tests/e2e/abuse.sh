# Sourced by e2e.sh: the abuse scenario. While the simulation runs, the real
# window gets a long random stream of key strokes (letters other than p, r and
# e, digits, arrows, Escape, Home, with Shift, Control and Alt held and let go
# in between), mouse drags with buttons 1 and 2, wheel turns and window
# resizes. The program must stay up, still answer p and r, and exit 0 on e.
#
# KESTREL_ABUSE_KEYS: key strokes to send (default 500; each is a press and a
# release). KESTREL_ABUSE_SEED: seed of the stream (default: from the clock
# and the process id; printed, so a failure can be replayed).
#
# Button 3 is left out: it opens the viewer's popup menu, which then takes
# the keys, and what it does with them is Qt's business, not the program's.
# The other buttons' clicks land anywhere, the viewer's own buttons included:
# so the abuse may leave the viewer in either viewing mode (Escape, the
# arrow and hand buttons, Alt held), with an orthographic camera (the camera
# button) or with a new home view (the set-home button), all as a user would.

abuse_keys=(a b c d f g h i j k l m n o q s t u v w x y z
    0 1 2 3 4 5 6 7 8 9 Left Right Up Down Escape Home)
abuse_modifiers=(Shift_L Shift_R Control_L Control_R Alt_L Alt_R)

# openbox with no key or mouse bindings of its own, so that Alt and Control
# reach the program instead of moving the window or switching desktops.
unbound_window_manager() {
    mkdir -p "$work/config/openbox"
    cat >"$work/config/openbox/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <keyboard/>
  <mouse/>
</openbox_config>
XML
    export XDG_CONFIG_HOME="$work/config"
}

# xdotool commands gathered here and sent as one chain.
chain=()
flush_chain() {
    [ "${#chain[@]}" -eq 0 ] && return 0
    xdotool "${chain[@]}" >/dev/null 2>&1
    chain=()
}

abuse_strokes=0 abuse_releases=0 abuse_modifier_events=0 abuse_drags=0
abuse_drag_moves=0 abuse_wheel_turns=0 abuse_resizes=0
declare -A held_modifiers=()

toggle_random_modifier() {
    local modifier="${abuse_modifiers[RANDOM % ${#abuse_modifiers[@]}]}"
    if [ -n "${held_modifiers[$modifier]:-}" ]; then
        chain+=(keyup --delay 0 "$modifier")
        unset "held_modifiers[$modifier]"
    else
        chain+=(keydown --delay 0 "$modifier")
        held_modifiers[$modifier]=1
    fi
    abuse_modifier_events=$((abuse_modifier_events + 1))
}

release_modifiers() {
    local modifier
    for modifier in "${!held_modifiers[@]}"; do
        chain+=(keyup --delay 0 "$modifier")
        abuse_modifier_events=$((abuse_modifier_events + 1))
    done
    held_modifiers=()
}

random_stroke() {
    local k="${abuse_keys[RANDOM % ${#abuse_keys[@]}]}"
    if ((RANDOM % 8 == 0)); then
        # Two keys overlapping: the second goes down before the first is up.
        local k2="${abuse_keys[RANDOM % ${#abuse_keys[@]}]}"
        chain+=(keydown --delay 0 "$k" keydown --delay 0 "$k2" keyup --delay 0 "$k" keyup --delay 0 "$k2")
        abuse_strokes=$((abuse_strokes + 2))
        abuse_releases=$((abuse_releases + 2))
    else
        chain+=(keydown --delay 0 "$k" keyup --delay 0 "$k")
        abuse_strokes=$((abuse_strokes + 1))
        abuse_releases=$((abuse_releases + 1))
    fi
}

random_drag() {
    local button=$((1 + RANDOM % 2)) moves=$((2 + RANDOM % 8)) n
    chain+=(mousemove --window "$window" $((RANDOM % WIDTH)) $((RANDOM % HEIGHT)) mousedown "$button")
    for ((n = 0; n < moves; n++)); do
        chain+=(mousemove_relative -- $((RANDOM % 41 - 20)) $((RANDOM % 41 - 20)))
    done
    chain+=(mouseup "$button")
    abuse_drags=$((abuse_drags + 1))
    abuse_drag_moves=$((abuse_drag_moves + moves))
}

random_wheel() {
    local turns=$((1 + RANDOM % 4)) n
    local button=$((4 + RANDOM % 2))
    chain+=(mousemove --window "$window" $((RANDOM % WIDTH)) $((RANDOM % HEIGHT)))
    for ((n = 0; n < turns; n++)); do chain+=(click "$button"); done
    abuse_wheel_turns=$((abuse_wheel_turns + turns))
}

# Sizes from a sliver up to most of the screen.
random_resize() {
    local sizes=("1 1" "40 30" "120 90" "$((100 + RANDOM % 600)) $((80 + RANDOM % 450))")
    local size="${sizes[RANDOM % ${#sizes[@]}]}"
    # shellcheck disable=SC2206
    chain+=(windowsize "$window" $size)
    abuse_resizes=$((abuse_resizes + 1))
}

still_running() {
    kill -0 "$program_pid" 2>/dev/null || {
        wait "$program_pid"
        fail "the program ended during the abuse (status $?) after $abuse_strokes strokes (seed $seed): $(head -c 600 "$work/err")"
        return 1
    }
}

run_abuse() {
    local strokes="${KESTREL_ABUSE_KEYS:-500}"
    seed="${KESTREL_ABUSE_SEED:-$(($(date +%s) + $$))}"
    unbound_window_manager
    open_program
    # Seeded only now: starting Xvfb draws a varying number of values.
    RANDOM="$seed"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    key p
    local start=$SECONDS batch=0
    while [ "$abuse_strokes" -lt "$strokes" ]; do
        local roll=$((RANDOM % 100))
        if ((roll < 10)); then toggle_random_modifier
        elif ((roll < 14)); then random_drag
        elif ((roll < 17)); then random_wheel
        elif ((roll < 18)); then random_resize
        else random_stroke
        fi
        if [ "${#chain[@]}" -ge 400 ]; then
            flush_chain
            batch=$((batch + 1))
            still_running || return
        fi
    done
    release_modifiers
    chain+=(mouseup 1 mouseup 2 windowsize "$window" "$WIDTH" "$HEIGHT")
    flush_chain
    note "sent $abuse_strokes key presses and $abuse_releases releases, $abuse_modifier_events modifier presses and releases, $abuse_drags drags ($abuse_drag_moves moves), $abuse_wheel_turns wheel turns, $abuse_resizes resizes in $((SECONDS - start)) s (seed $seed)"

    # Back to a known viewer, whatever the abuse left: the full-size layout,
    # viewing mode (the hand button), a click in the drawing area that stops
    # a spin or spends a pending seek, and once paused, the whole scene in
    # view (the view-all button): neither Home nor the camera type can be
    # trusted any more.
    local laid_out
    if ! laid_out="$(shot_seconds=15 shot_until abuse.resized full_size_layout)"; then
        # Seen twice in a few hundred runs and never on a replay of the seed:
        # after a burst of resizes Qt went on laying the viewer out at an
        # earlier, tiny size inside the full-size window. A user would
        # resize the window again; so does the test, once, and says so.
        note "the viewer kept the layout of an earlier size ($laid_out); resizing the window once more"
        timeout 10 xdotool windowsize --sync "$window" $((WIDTH - 10)) $((HEIGHT - 10))
        timeout 10 xdotool windowsize --sync "$window" "$WIDTH" "$HEIGHT"
        laid_out="$(shot_until abuse.resized.again full_size_layout)" ||
            fail_picture "after the abuse, the viewer did not come back to its full-size layout" "$laid_out"
    fi
    still_running || return
    focus_window
    viewer_button 1
    xdotool mousemove --window "$window" $((WIDTH / 2)) $((HEIGHT / 2)) click 1

    local paused framed reset running paused_again
    key p
    paused="$(settled abuse.paused)" || fail_picture "after the abuse, p did not pause (the picture keeps changing)" "$paused"
    viewer_button 4
    framed="$(settled abuse.framed)" || fail_picture "after the abuse, the view-all button left a moving picture" "$framed"
    key r
    reset="$(settled abuse.reset)" || fail_picture "after the abuse, the picture does not hold still after r" "$reset"
    [ "$(differing "$framed" "$reset")" != 0 ] || fail "after the abuse, r did not change the picture"
    key p
    running="$(changed "$reset" abuse.running)" || fail_picture "after the abuse, p did not start the simulation again" "$running"
    key p
    paused_again="$(settled abuse.paused.again)" || fail_picture "after the abuse, the second p did not pause" "$paused_again"
    key e
    check_exit 0 "e after the abuse"
}

# Clicks the viewer's right-hand button number $1 (0 at the top: arrow, hand,
# home, set home, view all, seek, camera type), 30 pixels apart.
viewer_button() {
    xdotool mousemove --window "$window" $((WIDTH - 15)) $((15 + 30 * $1)) click 1
}

# Whether the shot shows the viewer's full decoration at its first size.
full_size_layout() {
    decorated "$1" && [ "$(identify -format %wx%h "$1")" = "${WIDTH}x$HEIGHT" ]
}
