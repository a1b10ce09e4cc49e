#!/usr/bin/env bash
# Cross-builds the seven programs for 64-bit Windows with mingw-w64 and runs
# their tests under Wine.
#
#   scripts/windows.sh [deps|build|test|package|all|prefix]   (default all)
#   scripts/windows.sh sources DIR
#   (prefix prints where Coin and SoWin are cached for this key; sources
#   gets, checks and unpacks the four sources into DIR/src and stops)
#
# Coin and SoWin are built once into a cache outside the build tree, keyed by
# the pinned sources, the compiler's version and the recipe below:
#   ${XDG_CACHE_HOME:-$HOME/.cache}/kestrel/windows-deps/<key>/
# A later run with the same key reuses it and needs no sources. Otherwise the
# four sources that cmake/windows-deps.tsv pins come from the folder
# KESTREL_THIRD_PARTY names (for machines without network: the tarballs,
# each checked against its sha256) or, without it, from their upstream git
# repositories, each fetched at its pinned commit.
#
# KESTREL_WINDOWS_JOBS caps the parallel jobs (default: the core count, at
# most 8); KESTREL_WINDOWS_BUILD moves the build tree (default build/windows).
# For the tests of this script only: KESTREL_WINDOWS_DEPS_TABLE replaces the
# table, KESTREL_WINDOWS_UPSTREAM=DIR every upstream by DIR/NAME.
#
# Exit status 3: a source could not be had (one line on stderr says which,
# why, and the two ways out); 2: usage.
set -euo pipefail

usage() {
  echo "usage: $0 [deps|build|test|package|all|prefix] | sources DIR" >&2
  exit 2
}
what=${1:-all}
case $what in
  deps | build | test | package | all | prefix) (( $# <= 1 )) || usage ;;
  sources) (( $# == 2 )) || usage ;;
  *) usage ;;
esac

here=$(cd "$(dirname "$0")/.." && pwd)
table=${KESTREL_WINDOWS_DEPS_TABLE:-$here/cmake/windows-deps.tsv}
toolchain=$here/cmake/toolchains/mingw-w64-x86_64.cmake
build=${KESTREL_WINDOWS_BUILD:-$here/build/windows}
jobs=${KESTREL_WINDOWS_JOBS:-$(nproc)}
(( jobs > 8 )) && jobs=8

# The table, one source a row: name, upstream, commit, path, sha256.
dep_names=() dep_urls=() dep_commits=() dep_paths=() dep_shas=()
while IFS=$'\t' read -r name url commit path sha rest; do
  [[ -z $name || $name == \#* ]] && continue
  if [[ -n $rest || ! $commit =~ ^[0-9a-f]{40}$ || ! $sha =~ ^[0-9a-f]{64}$ || -z $path ]]; then
    echo "windows.sh: $table: the row of '$name' is not name, upstream, 40-digit commit, path, sha256" >&2
    exit 1
  fi
  [[ -n ${KESTREL_WINDOWS_UPSTREAM:-} ]] && url=$KESTREL_WINDOWS_UPSTREAM/$name
  dep_names+=("$name") dep_urls+=("$url") dep_commits+=("$commit") dep_paths+=("$path") dep_shas+=("$sha")
done < "$table"

tarball() { echo "${dep_names[$1]}-${dep_commits[$1]:0:10}.tar.gz"; }

# Stops for want of source $1: $2 says what was wrong, $3 the way out that
# stays on the same road; the other road is named here.
no_source() {
  local i=$1 other
  if [[ -n ${KESTREL_THIRD_PARTY:-} ]]; then
    other="or unset KESTREL_THIRD_PARTY to fetch commit ${dep_commits[i]:0:10} from ${dep_urls[i]} with git"
  else
    other="or set KESTREL_THIRD_PARTY to a folder of the tarballs that cmake/windows-deps.tsv names ($(tarball "$i"), ...)"
  fi
  echo "windows.sh: ${dep_names[i]}: $2; $3, $other" >&2
  exit 3
}

# Source $1 from the tarball folder, checked against its pinned hash,
# unpacked into $2 (as $2/NAME).
unpack_tarball() {
  local i=$1 file sum
  file=$KESTREL_THIRD_PARTY/$(tarball "$i")
  [[ -f $file ]] ||
    no_source "$i" "no $(tarball "$i") in $KESTREL_THIRD_PARTY (KESTREL_THIRD_PARTY)" \
      "put the git archive of ${dep_commits[i]} there"
  sum=$(sha256sum "$file" | cut -d' ' -f1)
  [[ $sum == "${dep_shas[i]}" ]] ||
    no_source "$i" "$file has sha256 ${sum:0:16}…, not the pinned ${dep_shas[i]:0:16}…" \
      "put the right tarball there"
  tar -xzf "$file" -C "$2"
}

# Source $1 fetched at its pinned commit into a bare repository under $3,
# checked to be that commit, and unpacked into $2 (as $2/NAME).
fetch_commit() {
  local i=$1 url=${dep_urls[$1]} commit=${dep_commits[$1]} repo=$3/${dep_names[$1]}.git got
  command -v git >/dev/null ||
    no_source "$i" "git is not installed" "install it (scripts/deps.sh windows)"
  rm -rf "$repo"
  git init -q --bare "$repo"
  # No prompt for a user name where the repository is gone or private.
  if ! GIT_TERMINAL_PROMPT=0 git -C "$repo" fetch -q --depth 1 "$url" "$commit" 2> "$repo.log"; then
    if GIT_TERMINAL_PROMPT=0 git ls-remote -q "$url" HEAD > /dev/null 2>&1; then
      no_source "$i" "$url has no commit $commit" "pin one it has in cmake/windows-deps.tsv"
    fi
    no_source "$i" "cannot fetch from $url ($(grep -v '^$' "$repo.log" | tail -n 1 | sed 's/^fatal: //'))" \
      "let this machine reach it"
  fi
  got=$(git -C "$repo" rev-parse -q --verify "FETCH_HEAD^{commit}" || true)
  [[ $got == "$commit" ]] ||
    no_source "$i" "fetching $commit from $url gave ${got:-no commit}" "pin a full commit in cmake/windows-deps.tsv"
  git -C "$repo" archive --prefix="${dep_names[i]}/" "$commit" | tar -x -C "$2"
}

get_source() {
  if [[ -n ${KESTREL_THIRD_PARTY:-} ]]; then
    unpack_tarball "$1" "$2"
  else
    fetch_commit "$1" "$2" "$3"
  fi
}

# --- the recipe: part of the cache key, a change here rebuilds Coin and SoWin

# Static libraries and nothing the programs do not use: no sound, scripting,
# GLX/EGL, tests, documentation or examples.
coin_options=(-DCMAKE_BUILD_TYPE=Release -DCOIN_BUILD_SHARED_LIBS=OFF -DCOIN_BUILD_TESTS=OFF
              -DCOIN_BUILD_DOCUMENTATION=OFF -DCOIN_BUILD_EXAMPLES=OFF -DCOIN_BUILD_GLX=OFF
              -DCOIN_BUILD_EGL=OFF -DHAVE_SOUND=OFF -DCOIN_HAVE_JAVASCRIPT=OFF)
sowin_options=(-DCMAKE_BUILD_TYPE=Release -DSOWIN_BUILD_SHARED_LIBS=OFF -DSOWIN_BUILD_TESTS=OFF
               -DSOWIN_BUILD_DOCUMENTATION=OFF -DHAVE_SPACENAV_SUPPORT=OFF)

# Gets every source into $1/src, each at its path in the table.
prepare_sources() {
  local src=$1/src stage=$1/unpack i
  rm -rf "$src" "$stage"
  mkdir -p "$src" "$stage" "$1/git"
  for i in "${!dep_names[@]}"; do
    get_source "$i" "$stage" "$1/git"
    rm -rf "${src:?}/${dep_paths[i]}"
    mkdir -p "$(dirname "$src/${dep_paths[i]}")"
    mv "$stage/${dep_names[i]}" "$src/${dep_paths[i]}"
  done
  rm -rf "$stage" "$1/git"
  # MinGW's header is winsock2.h; on a case-sensitive file system Coin's
  # timeval size check would not find WinSock2.h.
  sed -i 's/WinSock2\.h/winsock2.h/' "$src/coin/CMakeLists.txt"
  # Leaving fullscreen, SoWin applies the window's style again with
  # SetWindowPos(HWND_TOPMOST, ...), which leaves it always on top of every
  # other window; it was never topmost before.
  local component=$src/sowin/src/Inventor/Win/SoWinComponent.cpp
  grep -q 'SetWindowPos(hwnd,HWND_TOPMOST,' "$component" ||
    { echo "windows.sh: $component: no SetWindowPos(hwnd,HWND_TOPMOST, to mend" >&2; exit 1; }
  sed -i 's/SetWindowPos(hwnd,HWND_TOPMOST,/SetWindowPos(hwnd,HWND_NOTOPMOST,/' "$component"
}

# Configures, builds and installs one dependency, its output in a log that
# is shown when a step fails.
build_one() {
  local name=$1 work=$2
  shift 2
  local log=$work/$name.log
  if ! { cmake -S "$work/src/$name" -B "$work/$name" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
           -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" "$@" &&
         cmake --build "$work/$name" -j "$jobs" &&
         cmake --install "$work/$name"; } > "$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "windows.sh: building $name failed; the whole log is $log" >&2
    exit 1
  fi
}

# The programs link both statically, and with Coin the copy of Expat it
# carries: their licences go into the zip (packaging/Windows.cmake finds
# them here).
install_licences() {
  install -D -m 644 "$1/src/coin/COPYING" "$prefix/share/licenses/Coin/COPYING"
  install -D -m 644 "$1/src/sowin/COPYING" "$prefix/share/licenses/SoWin/COPYING"
  install -D -m 644 "$1/src/coin/src/xml/expat/COPYING" "$prefix/share/licenses/Expat/COPYING"
}

# --- end of the recipe

cache_key() {
  {
    for i in "${!dep_names[@]}"; do
      echo "${dep_names[i]} ${dep_commits[i]} ${dep_paths[i]} ${dep_shas[i]}"
    done
    x86_64-w64-mingw32-g++-posix --version | head -n 1
    x86_64-w64-mingw32-gcc-posix --version | head -n 1
    cmake --version | head -n 1
    sha256sum "$toolchain" | cut -d' ' -f1
    sed -n '/^# --- the recipe/,/^# --- end of the recipe/p' "$0"
  } | sha256sum | cut -c1-16
}

build_deps() {
  mkdir -p "$(dirname "$prefix")"
  # One build of a key at a time; a run that waited finds it done.
  exec 9> "$prefix.lock"
  flock 9
  if [[ -f $prefix/.complete ]]; then
    echo "windows.sh: Coin and SoWin from the cache, $prefix"
    return
  fi
  local work=$here/build/windows-deps start=$SECONDS
  # Installed in place; the marker says the prefix is whole.
  rm -rf "$work" "$prefix"
  mkdir -p "$prefix"
  prepare_sources "$work"
  build_one coin "$work" "${coin_options[@]}"
  build_one sowin "$work" "${sowin_options[@]}"
  install_licences "$work"
  touch "$prefix/.complete"
  rm -rf "$work"
  echo "windows.sh: Coin and SoWin built in $((SECONDS - start)) s into $prefix"
}

build_programs() {
  mkdir -p "$build"
  # A tree configured against another key's Coin and SoWin (the recipe or a
  # pin changed) would go on finding those through its cache.
  local fresh=()
  if [[ -f $build/CMakeCache.txt &&
        $(sed -n 's/^CMAKE_PREFIX_PATH:[A-Z]*=//p' "$build/CMakeCache.txt") != "$prefix" ]]; then
    fresh=(--fresh)
  fi
  cmake "${fresh[@]}" -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_PREFIX_PATH="$prefix" > "$build.configure.log" 2>&1 ||
    { cat "$build.configure.log"; exit 1; }
  cmake --build "$build" -j "$jobs"
}

run_tests() {
  local status=0
  ctest --test-dir "$build" --output-on-failure -j 2 || status=1
  # The figures the rate tests print, which ctest keeps to its log.
  echo "windows.sh: steps per second under Wine (load average $(cut -d' ' -f1-3 /proc/loadavg)):"
  grep -h "steps/s of" "$build/Testing/Temporary/LastTest.log" | sed 's/^/  /' || true
  return "$status"
}

package() {
  (cd "$build" && cpack -G ZIP)
}

if [[ $what == sources ]]; then
  mkdir -p "$2"
  prepare_sources "$(cd "$2" && pwd)"
  exit 0
fi

"$here/scripts/deps.sh" windows
prefix=${XDG_CACHE_HOME:-$HOME/.cache}/kestrel/windows-deps/$(cache_key)
case $what in
  deps) build_deps ;;
  build) build_deps; build_programs ;;
  test) build_deps; build_programs; run_tests ;;
  package) build_deps; build_programs; package ;;
  prefix) echo "$prefix" ;;
  all) build_deps; build_programs; package; run_tests ;;
esac
