#!/usr/bin/env bash
# Makes the menu icons of the two program families from their README pictures
# (docs/, taken by the end-to-end sessions; scripts/gallery.sh retakes them):
# a square cut of the scene, scaled to each hicolor size that
# packaging/Install.cmake installs, into packaging/icons/FAMILY/NxN.png.
# Every build of a family shows its family's icon. The PNGs are committed, so
# building needs no imagemagick.
# Usage: scripts/icons.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
sizes="$(sed -n 's/^set(KESTREL_ICON_SIZES \(.*\))$/\1/p' packaging/Install.cmake)"
[ -n "$sizes" ] || { echo "no KESTREL_ICON_SIZES in packaging/Install.cmake" >&2; exit 1; }

# family picture crop (pixels of the 500 x 390 viewer): the box with the
# particles hanging above it; a corner of the water against the sky.
while read -r family picture crop; do
    mkdir -p "packaging/icons/$family"
    for n in $sizes; do
        convert "$picture" -crop "$crop" +repage -resize "${n}x$n" -strip \
            "packaging/icons/$family/${n}x$n.png"
    done
    echo "packaging/icons/$family: $sizes from $picture"
done <<'TABLE'
kestrel docs/kestrel_100.png 220x220+140+15
kestrel_waves docs/kestrel_waves_c.png 330x330+30+30
TABLE
