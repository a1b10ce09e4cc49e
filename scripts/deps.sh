#!/usr/bin/env bash
# Installs the Debian packages the project needs, only when some are missing.
# Usage: scripts/deps.sh [run|test]
set -euo pipefail

build_pkgs="g++ make cmake libcoin-dev libsoqt520-dev libx11-dev libgl-dev"
run_pkgs=""
test_pkgs="libgtest-dev libbenchmark-dev xvfb xauth xdotool imagemagick openbox wmctrl x11-utils valgrind dpkg-dev desktop-file-utils lintian"
# The Wayland session: a compositor, its X server, Qt's wayland platform (the
# one the programs must not take, present as on the desktops that offer it)
# and Debian's Python with the picture checks' modules.
test_pkgs="$test_pkgs weston xwayland qtwayland5 python3 python3-pil python3-numpy"
# The Windows build (scripts/windows.sh): mingw-w64 with posix threads, its
# googletest from Debian's sources, and Wine for its tests.
test_pkgs="$test_pkgs g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools googletest wine wine64"

want="$build_pkgs"
case "${1:-run}" in
  run) want="$want $run_pkgs" ;;
  test) want="$want $test_pkgs" ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

missing=""
for p in $want; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
# shellcheck disable=SC2086
$sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null
# Bring the font caches up to date once after installing. apt can set up a
# font package, which writes into a font folder, after fontconfig's trigger
# has rebuilt the caches; then every program that starts (openbox, each
# viewer) rescans that folder, and on a fresh install each start takes up to
# a second longer. Without -f only folders out of date are scanned.
if command -v fc-cache >/dev/null; then $sudo fc-cache; fi
