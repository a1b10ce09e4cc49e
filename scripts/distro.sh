#!/usr/bin/env bash
# Runs the test command on a fresh Debian release, as a new user's machine
# would: a new tree made with debootstrap from Debian's packages, the
# committed HEAD of this clone cloned into it, and there scripts/test.sh
# (or COMMAND), which installs its own packages through scripts/deps.sh.
#
#   scripts/distro.sh RELEASE [COMMAND [ARG...]]   e.g. trixie, bookworm
#
# Needs root (debootstrap, mounts, chroot) and Debian's mirror
# (KESTREL_DEBIAN_MIRROR, default http://deb.debian.org/debian).
# The tree is ${XDG_CACHE_HOME:-$HOME/.cache}/kestrel/distro/RELEASE: out
# of the clone, so that nothing that cleans the clone (git clean, rm -rf
# build) walks into it while the Windows cache is bound there. Made anew on
# every run; removed after a run that passed, kept after one that failed
# (for its logs) or with KESTREL_DISTRO_KEEP=1.
# Reach the tree by bind mounts, so that nothing is fetched or built twice:
# the release's packages (debootstrap's and apt's, in $base/RELEASE.debs),
# the Windows dependency cache (${XDG_CACHE_HOME:-$HOME/.cache}/kestrel/
# windows-deps, read-write: a release whose compilers differ adds its own
# key there) and, when set, KESTREL_THIRD_PARTY (read-only). KESTREL_JOBS,
# KESTREL_WINDOWS_JOBS and CI pass through.
# One run of a release at a time: a second one stops at once. The run lives
# in mount and pid namespaces of its own: however it ends (even killed), its
# mounts and the processes in the tree end with it.
# For the tests of this script only: KESTREL_DISTRO_BOOTSTRAP replaces
# debootstrap (called as CMD RELEASE TREE MIRROR).
set -euo pipefail

usage() {
  echo "usage: scripts/distro.sh RELEASE [COMMAND [ARG...]]   (e.g. trixie, bookworm; default scripts/test.sh)" >&2
  exit 2
}
(( $# >= 1 )) || usage
case $1 in -h | --help | -* | "") usage ;; esac
release=$1
[[ $release =~ ^[a-z][a-z0-9-]*$ ]] || usage
shift
(( $# )) || set -- scripts/test.sh

here=$(cd "$(dirname "$0")/.." && pwd)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/kestrel
base=$cache/distro
tree=$base/$release
mirror=${KESTREL_DEBIAN_MIRROR:-http://deb.debian.org/debian}
say() { echo "distro.sh: $*" >&2; }

# Mount points at or under $1, deepest first.
mounts_under() {
  awk -v t="$1" '$5 == t || index($5, t "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r
}

# Removes the tree, never through a mount: a bind of the Windows cache sits
# on the same file system, where --one-file-system alone would not stop rm.
remove_tree() {
  local held
  held=$(mounts_under "$tree")
  if [[ -n $held ]]; then
    say "$tree still holds mounts ($(echo "$held" | tr '\n' ' ')); unmount them, then run again"
    return 1
  fi
  rm -rf --one-file-system "$tree"
}

if [[ ${KESTREL_DISTRO_INSIDE:-} != 1 ]]; then
  [[ $(id -u) -eq 0 ]] || { say "needs root (debootstrap, mounts, chroot): run it as root or with sudo"; exit 1; }
  # In a chroot / is no mount point, and the run's mounts could not be kept
  # from the machine's.
  mountpoint -q / || { say "cannot run inside a chroot (its mounts would not stay private): run it on the machine"; exit 1; }
  [[ $tree != *[[:space:]]* ]] || { say "the tree's path '$tree' has a space; set XDG_CACHE_HOME to a path without"; exit 1; }
  [[ -z ${KESTREL_THIRD_PARTY:-} || -d $KESTREL_THIRD_PARTY ]] ||
    { say "KESTREL_THIRD_PARTY=$KESTREL_THIRD_PARTY is no folder: point it at the Windows sources' tarballs, or unset it"; exit 1; }
  mkdir -p "$base"
  # The lock is held by this run's processes; it goes when the last ends.
  exec 9<> "$base/$release.lock"
  if ! flock -n 9; then
    say "another run ($(cat "$base/$release.lock" 2>/dev/null || echo '?')) is using $tree; wait for it to end or stop it"
    exit 1
  fi
  echo "pid $$, since $(date '+%F %T')" > "$base/$release.lock"

  # The mirror, before anything needs it (deps.sh may install debootstrap).
  reached=0
  case $mirror in
    file://*) [[ -f ${mirror#file://}/dists/$release/Release ]] && reached=1 ;;
    *)
      if command -v wget > /dev/null; then
        code=0
        wget -q --spider --tries=2 --timeout=15 "$mirror/dists/$release/Release" || code=$?
        [[ $code -eq 8 ]] && { say "$mirror has no release '$release' (a Debian code name: trixie, bookworm)"; exit 1; }
        [[ $code -eq 0 ]] && reached=1
      else
        hostport=${mirror#*://}
        hostport=${hostport%%/*}
        [[ $hostport == *:* ]] || hostport=$hostport:80
        timeout 15 bash -c "exec 3<> /dev/tcp/${hostport%:*}/${hostport##*:}" 2> /dev/null && reached=1
      fi
      ;;
  esac
  if [[ $reached -ne 1 ]]; then
    say "cannot reach $mirror/dists/$release (no network?): let this machine reach Debian's mirror, or set KESTREL_DEBIAN_MIRROR to one it reaches"
    exit 1
  fi
  [[ -n ${KESTREL_DISTRO_BOOTSTRAP:-} ]] || "$here/scripts/deps.sh" distro
  [[ -z $(git -C "$here" status --porcelain --untracked-files=no) ]] ||
    say "note: uncommitted changes stay out of the tree; it gets the committed HEAD, $(git -C "$here" rev-parse --short HEAD)"
  # Private mounts and processes, which the kernel drops when this run is
  # killed (unshare dies with this shell, and the namespace with unshare).
  # unshare ignores TERM and INT, and a job started with & ignores INT: each
  # of the three reaches its child as TERM, and the child cleans up.
  KESTREL_DISTRO_INSIDE=1 setpriv --pdeathsig KILL unshare --mount --propagation private --pid --fork \
    --kill-child "$BASH" "$0" "$release" "$@" &
  ns=$!
  forward() { kill -TERM $(cat "/proc/$ns/task/$ns/children" 2> /dev/null) 2> /dev/null || true; }
  trap forward TERM INT HUP
  while :; do
    status=0
    wait "$ns" || status=$?
    kill -0 "$ns" 2> /dev/null || exit "$status"
  done
fi

# --- from here on: pid 1 of the run's own namespaces
# (kill -1 below must never reach the processes of the machine)
[[ $$ -eq 1 ]] || { say "KESTREL_DISTRO_INSIDE is this script's own; unset it"; exit 1; }

mounted=()
made=0
cleanup() {
  local status=$? m
  trap - EXIT INT TERM
  # Everything in the tree goes first (what the command left running too),
  # then its mounts.
  if kill -TERM -1 2> /dev/null; then
    sleep 1
    kill -KILL -1 2> /dev/null || true
  fi
  wait 2> /dev/null || true
  for (( m = ${#mounted[@]} - 1; m >= 0; m-- )); do
    umount "${mounted[m]}" 2> /dev/null || umount -l "${mounted[m]}" || true
  done
  if [[ $made -eq 0 ]]; then
    :
  elif [[ -n $(mounts_under "$tree") ]]; then
    say "could not unmount everything under $tree; leaving it as it is"
  elif [[ $status -eq 0 && ${KESTREL_DISTRO_KEEP:-} != 1 ]]; then
    remove_tree || true
  elif [[ -d $tree ]]; then
    say "the tree stays for a look: $tree (the next run makes it anew)"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 143' TERM

# Mounts $2 on $1 (bind, read-only with "ro"), made if missing.
bind() {
  mkdir -p "$2"
  mount --bind "$1" "$2"
  mounted+=("$2")
  [[ ${3:-} != ro ]] || mount -o remount,bind,ro "$2"
}

# The release's packages, kept between runs: a new tree installs the same
# files, only not fetched again.
debs=$base/$release.debs
mkdir -p "$debs"

if [[ -e $tree ]]; then
  say "removing the tree of an earlier run, $tree"
  remove_tree
fi
mkdir -p "$tree"
made=1
start=$SECONDS
if [[ -n ${KESTREL_DISTRO_BOOTSTRAP:-} ]]; then
  $KESTREL_DISTRO_BOOTSTRAP "$release" "$tree" "$mirror"
else
  log=$base/$release.debootstrap.log
  if ! debootstrap --variant=minbase --cache-dir="$debs" "$release" "$tree" "$mirror" > "$log" 2>&1; then
    tail -n 20 "$log" >&2
    say "debootstrap $release failed; the whole log is $log"
    exit 1
  fi
  security=deb.debian.org/debian-security
  {
    echo "deb $mirror $release main"
    echo "deb $mirror $release-updates main"
    [[ $mirror != http://deb.debian.org/debian ]] || echo "deb http://$security $release-security main"
  } > "$tree/etc/apt/sources.list"
  cp /etc/resolv.conf "$tree/etc/resolv.conf"
  # A tree that lives for one run: dpkg need not sync every file it unpacks.
  echo force-unsafe-io > "$tree/etc/dpkg/dpkg.cfg.d/kestrel-unsafe-io"
  say "a fresh $release in $((SECONDS - start)) s: $tree"
fi

mkdir -p "$tree/proc"
mount -t proc proc "$tree/proc"
mounted+=("$tree/proc")
bind /sys "$tree/sys"
bind /dev "$tree/dev"
bind /dev/pts "$tree/dev/pts"
bind "$debs" "$tree/var/cache/apt/archives"
mkdir -p "$cache/windows-deps"
bind "$cache/windows-deps" "$tree/root/.cache/kestrel/windows-deps"
env_in=(HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 TERM=dumb)
if [[ -n ${KESTREL_THIRD_PARTY:-} ]]; then
  bind "$(cd "$KESTREL_THIRD_PARTY" && pwd)" "$tree/mnt/third-party" ro
  env_in+=(KESTREL_THIRD_PARTY=/mnt/third-party)
fi
for v in KESTREL_JOBS KESTREL_WINDOWS_JOBS CI; do
  [[ -z ${!v:-} ]] || env_in+=("$v=${!v}")
done

git clone -q --no-checkout "$here" "$tree/root/kestrel"
git -C "$tree/root/kestrel" checkout -q --detach "$(git -C "$here" rev-parse HEAD)"

say "$release: running $* in $tree/root/kestrel"
chroot "$tree" /usr/bin/env -i "${env_in[@]}" bash -c 'cd /root/kestrel && exec "$@"' command "$@" &
status=0
# In the background: a signal's trap runs at once, not once the command ends.
wait $! || status=$?
say "$release: $* ended with status $status"
exit "$status"
