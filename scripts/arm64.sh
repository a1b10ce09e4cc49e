#!/usr/bin/env bash
# Cross-builds kestrel for 64-bit ARM Linux and runs it under qemu-user.
#
#   scripts/arm64.sh test|package|build|digest
#
# test:    builds, then under qemu every headless test (the worlds, the
#          shell, the digests, the pinned-clock window tests), one session
#          of one program of each family on an Xvfb display (p, p, r, e, the
#          picture checked) and the live-rate tool;
# package: builds, then writes build/arm64/kestrel_0.1.0_arm64.deb, checks it
#          with lintian and installs it (dpkg -i) in the arm64 tree;
# build:   the cross-build alone; digest: the build and the state digest
#          tests under qemu (the short check, where test costs too much).
#
# Debian's arm64 Coin and SoQt cannot sit beside the machine's own (their
# -dev packages have no Multi-Arch), so the build runs in a Debian 12 tree
# of its own, made once with debootstrap and kept in
#   ${XDG_CACHE_HOME:-$HOME/.cache}/kestrel/arm64-bookworm/
# (KESTREL_ARM64_TREE moves it), with the packages of `scripts/deps.sh arm64`.
# This worktree is mounted in it at its own path; the build tree is
# build/arm64 (docs/arm64.md). Needs root (debootstrap, chroot, mounts).
# KESTREL_DEBIAN_MIRROR names the Debian mirror (default deb.debian.org);
# KESTREL_ARM64_BUILD moves the build tree (an absolute path in this worktree);
# KESTREL_JOBS caps the parallel jobs (default: the core count, at most 8).
#
# Exit status 3: the tree could not be made or filled (one line on stderr
# says why and the way out); 2: usage.
set -euo pipefail

usage() {
  echo "usage: $0 test|package|build|digest" >&2
  exit 2
}
(( $# == 1 )) || usage
what=$1
case $what in
  test | package | build | digest) ;;
  *) usage ;;
esac

here=$(cd "$(dirname "$0")/.." && pwd)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/kestrel
tree=${KESTREL_ARM64_TREE:-$cache/arm64-bookworm}
mirror=${KESTREL_DEBIAN_MIRROR:-http://deb.debian.org/debian}
build=${KESTREL_ARM64_BUILD:-$here/build/arm64}
jobs=${KESTREL_JOBS:-$(nproc)}
(( jobs > 8 )) && jobs=8

if (( $(id -u) != 0 )); then
  echo "arm64.sh: needs root (debootstrap, chroot and mounts): run it with sudo" >&2
  exit 1
fi

# Stops for want of Debian's packages: $1 says what failed, $2 is its log.
no_packages() {
  echo "arm64.sh: $1 from $mirror failed ($(grep -v '^$' "$2" | tail -n 1)); let this machine reach" \
       "it, or set KESTREL_DEBIAN_MIRROR to a Debian mirror it reaches (whole log: $2)" >&2
  exit 3
}

# --- the mounts, undone on every way out ---------------------------------
mounted=()
unmount_all() {
  local i
  for (( i = ${#mounted[@]} - 1; i >= 0; i-- )); do
    umount -R "${mounted[i]}" 2> /dev/null || umount -R -l "${mounted[i]}" || true
  done
  mounted=()
}
trap unmount_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# mount_in TARGET MOUNT-ARGS...: TARGET inside the tree, recorded first so
# that a mount half done is undone too. Private: where the machine's mounts
# are shared (systemd makes them so), what is mounted or unmounted in the
# tree must not reach the machine's own /dev or /sys.
mount_in() {
  local target=$tree$1
  shift
  mkdir -p "$target"
  mountpoint -q "$target" && return
  mounted+=("$target")
  mount "$@" "$target"
  mount --make-private "$target"
}

enter() {
  chroot "$tree" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    TERM="${TERM:-dumb}" "$@"
}

# --- the tree --------------------------------------------------------------
make_tree() {
  mkdir -p "$cache"
  if [[ -f $tree/.complete ]]; then
    return
  fi
  command -v debootstrap > /dev/null ||
    { echo "arm64.sh: debootstrap is not installed: apt-get install debootstrap" >&2; exit 3; }
  local log=$tree.debootstrap.log start=$SECONDS
  echo "arm64.sh: making the Debian 12 tree $tree (once)"
  # Never removed while something is mounted in it.
  if [[ -d $tree ]] && grep -q " $tree/" /proc/mounts; then
    echo "arm64.sh: $tree holds mounts (see /proc/mounts): unmount them first" >&2
    exit 1
  fi
  rm -rf "$tree"
  debootstrap --variant=minbase bookworm "$tree" "$mirror" > "$log" 2>&1 ||
    no_packages "debootstrap bookworm" "$log"
  cat > "$tree/etc/apt/sources.list" << EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
EOF
  touch "$tree/.complete"
  echo "arm64.sh: tree made in $((SECONDS - start)) s"
}

# The tree's mounts: the kernel's file systems and this worktree.
mount_tree() {
  mount_in /proc -t proc proc
  mount_in /sys --bind /sys
  mount_in /dev --bind /dev
  mount_in /dev/pts --bind /dev/pts
  mount_in "$here" --bind "$here"
  cp /etc/resolv.conf "$tree/etc/resolv.conf"
}

fill_tree() {
  local log=$tree.deps.log
  enter "$here/scripts/deps.sh" arm64 > "$log" 2>&1 || no_packages "installing scripts/deps.sh arm64" "$log"
  grep -v '^$' "$log" || true
}

# --- the build -------------------------------------------------------------
build_programs() {
  local start=$SECONDS
  mkdir -p "$build"
  enter cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchains/aarch64-linux-gnu.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTREL_BENCH=ON > "$build.configure.log" 2>&1 ||
    { cat "$build.configure.log"; exit 1; }
  enter cmake --build "$build" -j "$jobs"
  echo "arm64.sh: built in $((SECONDS - start)) s"
}

# The headless tests: everything ctest runs without a display of its own
# (the e2e sessions, the real windows, the display emulation, memcheck, the
# package's and the scripts' checks are the native build's; one session of
# each family follows below, the package is checked by `package`).
not_headless='^(e2e|e2e_harness|window|display|memcheck|package|scripts)\.'

run_tests() {
  local status=0 start=$SECONDS log=$build/headless.log
  enter ctest --test-dir "$build" --output-on-failure -j "$jobs" -E "$not_headless" 2>&1 | tee "$log" ||
    status=1
  echo "arm64.sh: headless tests under qemu in $((SECONDS - start)) s"
  # The digests said apart: they tell whether arm64 gives the record's bits.
  echo "arm64.sh: the arm64 state digests against tests/digest/state_digest.txt:"
  sed -nE 's/.*Test +#[0-9]+: (StateDigest\.[A-Za-z]+) \.+ *(\*\*\*)?([A-Za-z]+).*/  \1: \3/p' "$log"
  # One program of each family on a display of its own, through the
  # emulator (no binfmt handler is assumed on the machine).
  local program family
  for program in kestrel_100:particles kestrel_waves_a:waves; do
    family=${program#*:} program=${program%:*}
    start=$SECONDS
    if enter /usr/bin/env PYTHONPATH="$here/tests" PYTHONDONTWRITEBYTECODE=1 \
         KESTREL_E2E_SHOTS="$build/tests/e2e/shots" KESTREL_EMULATOR="qemu-aarch64-static -L /" \
         python3 -m e2e "$build/$program" "$family" session; then
      echo "arm64.sh: e2e.$program.session under qemu passed in $((SECONDS - start)) s"
    else
      echo "arm64.sh: e2e.$program.session under qemu FAILED"
      status=1
    fi
  done
  # The live-rate tool restarts itself with its preload library: through
  # the emulator it names (bench/LiveRate.cpp).
  if enter /usr/bin/env PYTHONPATH="$here/tests" PYTHONDONTWRITEBYTECODE=1 \
       KESTREL_EMULATOR="qemu-aarch64-static -L /" python3 -m e2e.desktop -- qemu-aarch64-static -L / "$build/bench/kestrel_liverate" \
       kestrel_100 2 > "$build/liverate.log" 2>&1; then
    echo "arm64.sh: the live-rate tool under qemu (figures, not verdicts: qemu is no measure of speed):"
    sed 's/^/  /' "$build/liverate.log"
  else
    echo "arm64.sh: the live-rate tool under qemu FAILED:"
    tail -n 20 "$build/liverate.log"
    status=1
  fi
  return "$status"
}

package() {
  local deb=$build/kestrel_0.1.0_arm64.deb
  rm -f "$deb"
  enter /bin/sh -c "cd '$build' && cpack -G DEB > cpack.log" ||
    { cat "$build/cpack.log"; exit 1; }
  [[ -f $deb ]] || { echo "arm64.sh: cpack wrote no $deb" >&2; ls "$build"/*.deb >&2 || true; exit 1; }
  enter lintian --fail-on error,warning "$deb"
  echo "arm64.sh: lintian clean: $deb"
  # Installed in the arm64 tree, and a program started without a display
  # prints its help and exits 1.
  enter /bin/sh -c "dpkg -i '$deb' > /dev/null && dpkg -s kestrel | grep '^Architecture:'"
  local status=0
  enter /usr/bin/env DISPLAY= qemu-aarch64-static -L / /usr/bin/kestrel_100 > /dev/null 2>&1 || status=$?
  enter dpkg -r kestrel > /dev/null
  [[ $status == 1 ]] || { echo "arm64.sh: installed kestrel_100 without a display exited $status, not 1" >&2; exit 1; }
  echo "arm64.sh: installed in the arm64 tree; kestrel_100 without a display exits 1"
}

# One run at a time in a tree.
mkdir -p "$cache"
exec 9> "$tree.lock"
flock 9
make_tree
mount_tree
fill_tree
build_programs
case $what in
  build) ;;
  digest) enter ctest --test-dir "$build" --output-on-failure -j "$jobs" -R '^StateDigest\.' || exit 1 ;;
  test) run_tests ;;
  package) package ;;
esac
