# Sourced by e2e.sh: the README's animation of a running program. Called by
# the session right after p starts the simulation, with KESTREL_ANIMATION_DIR
# set; the session's checks go on afterwards as usual.
#
# Frames of the viewer's drawing area are taken one after another, as fast as
# imagemagick's import allows, for animation_seconds; the GIF shows each frame
# for the mean time between two takes, so it plays at the program's own speed.
# Scaled down and cut to few colours it stays at a few hundred KB.

animation_seconds=3
animation_colours=48
# Pixels of the 500 x 390 viewer: the box and the particles above it, or the
# whole drawing area between the wheels, scaled down.
case "$program" in
kestrel_waves*) animation_crop=440x360+30+0 animation_width=240 ;;
*) animation_crop=240x220+130+10 animation_width=240 ;;
esac

record_animation() {
    local frames="$work/animation" start end count delay
    mkdir -p "$frames"
    start="$(date +%s%N)"
    count=0
    while [ $(($(date +%s%N) - start)) -lt $((animation_seconds * 1000000000)) ]; do
        import -window "$window" -crop "$animation_crop" +repage "$frames/$(printf %04d "$count").png"
        count=$((count + 1))
    done
    end="$(date +%s%N)"
    # GIF delays are in hundredths of a second; browsers show delays under
    # 0.02 s as 0.1 s.
    delay=$(((end - start) / count / 1000000 + 5))
    delay=$((delay / 10 < 2 ? 2 : delay / 10))
    note "animation: $count frames in $(((end - start) / 1000000)) ms, $delay/100 s each"
    mkdir -p "$KESTREL_ANIMATION_DIR"
    convert -delay "$delay" -loop 0 "$frames"/*.png -resize "$animation_width" \
        +dither -colors "$animation_colours" -layers Optimize "$KESTREL_ANIMATION_DIR/$program.gif"
}
