#!/usr/bin/env bash
# Installs the Debian packages the project needs, only when some are missing.
# Usage: scripts/deps.sh [SET...]   (default run)
#   run      building and running the programs (scripts/run.sh)
#   package  building the Debian package and checking it (scripts/package.sh)
#   test     the Linux tests (scripts/test.sh)
#   windows  the Windows build and its tests under Wine (scripts/windows.sh)
#   distro   a fresh Debian tree to run the tests in (scripts/distro.sh)
#   arm64    the arm64 cross-build, its tests under qemu-user and its package,
#            inside the Debian 12 tree of scripts/arm64.sh (adds the arm64
#            architecture to dpkg)
#   qt6      SoQt for Qt 6 and Qt 6's wayland platform (Debian 13 and later)
# KESTREL_QT=6 builds run, package and test against SoQt for Qt 6 (default 5:
# SoQt for Qt 5). Debian's two SoQt -dev packages conflict: installing one
# removes the other.
set -euo pipefail

qt6_pkgs="libsoqt620-dev qt6-wayland"
case "${KESTREL_QT:-5}" in
  5) soqt_dev=libsoqt520-dev; qt_wayland=qtwayland5 ;;
  6) soqt_dev=libsoqt620-dev; qt_wayland=qt6-wayland ;;
  *) echo "$0: KESTREL_QT is '$KESTREL_QT': 5 or 6" >&2; exit 2 ;;
esac
build_pkgs="g++ make cmake libcoin-dev $soqt_dev libx11-dev libgl-dev"
run_pkgs=""
# dpkg-shlibdeps (dpkg-dev) computes the package's dependencies; lintian
# brings file, which CPack needs to find the binaries.
package_pkgs="dpkg-dev lintian"
# The tests' private displays, a window manager, the tools that drive and
# capture the windows, and Debian's Python with the picture checks' modules.
display_pkgs="xvfb xauth xdotool imagemagick openbox wmctrl x11-utils python3 python3-pil python3-numpy"
test_pkgs="$package_pkgs $display_pkgs libgtest-dev libbenchmark-dev valgrind desktop-file-utils git clang"
# The Wayland session: a compositor, its X server and Qt's wayland platform
# (the one the programs must not take, present as on the desktops that offer it).
test_pkgs="$test_pkgs weston xwayland $qt_wayland"
# GNU MPFR, the exact reference of the rounded functions' check
# (bench/TrigRoundingCheck.cpp).
test_pkgs="$test_pkgs libmpfr-dev"
# mingw-w64 with posix threads, its googletest from Debian's sources, Wine
# for the tests, git to fetch Coin and SoWin where no folder of their
# tarballs is given, and icoutils for the programs' icons.
windows_pkgs="make cmake $display_pkgs g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools"
windows_pkgs="$windows_pkgs googletest wine wine64 git ca-certificates icoutils"

# The cross g++ and qemu-user run natively; the libraries are arm64's
# (moc, uic and rcc come as the machine's own, being Multi-Arch: foreign).
# Mesa's arm64 drivers draw the windows under qemu on the native Xvfb.
arm64_pkgs="make cmake g++-aarch64-linux-gnu qemu-user-static $package_pkgs $display_pkgs"
for p in libcoin-dev libsoqt520-dev libx11-dev libgl-dev libgtest-dev libbenchmark-dev \
         libmpfr-dev libgl1-mesa-dri libglx-mesa0 libegl-mesa0; do
  arm64_pkgs="$arm64_pkgs $p:arm64"
done

# debootstrap makes the tree, git clones the project into it.
distro_pkgs="debootstrap git"

want=""
foreign=""
for set in "${@:-run}"; do
  case "$set" in
    run) want="$want $build_pkgs $run_pkgs" ;;
    package) want="$want $build_pkgs $package_pkgs" ;;
    test) want="$want $build_pkgs $test_pkgs" ;;
    windows) want="$want $windows_pkgs" ;;
    arm64) want="$want $arm64_pkgs"; foreign=arm64 ;;
    qt6) want="$want $qt6_pkgs" ;;
    distro) want="$want $distro_pkgs" ;;
    *) echo "usage: $0 [run|package|test|windows|arm64|qt6|distro]..." >&2; exit 2 ;;
  esac
done

missing=""
for p in $want; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
if [ -n "$foreign" ] && ! dpkg --print-foreign-architectures | grep -qx "$foreign"; then
  $sudo dpkg --add-architecture "$foreign"
fi
$sudo apt-get update -qq
# shellcheck disable=SC2086
$sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null
# Bring the font caches up to date once after installing. apt can set up a
# font package, which writes into a font folder, after fontconfig's trigger
# has rebuilt the caches; then every program that starts (openbox, each
# viewer) rescans that folder, and on a fresh install each start takes up to
# a second longer. Without -f only folders out of date are scanned.
if command -v fc-cache >/dev/null; then $sudo fc-cache; fi
