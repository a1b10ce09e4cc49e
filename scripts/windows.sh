#!/usr/bin/env bash
# Cross-builds the seven programs for 64-bit Windows with mingw-w64 and runs
# their tests under Wine.
#
#   scripts/windows.sh [deps|build|test|package|all|prefix]   (default all)
#   (prefix prints where Coin and SoWin are cached for this key)
#
# Coin and SoWin are built once from ../shared/third-party into a cache outside
# the build tree, keyed by the tarballs' sha256, the compiler's version and the
# options below:
#   ${XDG_CACHE_HOME:-$HOME/.cache}/kestrel/windows-deps/<key>/
# A later run with the same key reuses it. KESTREL_WINDOWS_JOBS caps the
# parallel jobs (default: the core count, at most 8); KESTREL_WINDOWS_BUILD
# moves the build tree (default build/windows).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
third_party=${KESTREL_THIRD_PARTY:-$here/../shared/third-party}
if [[ ! -d $third_party ]]; then
  echo "windows.sh: no Coin and SoWin sources at $third_party (shared/third-party beside the project, or KESTREL_THIRD_PARTY)" >&2
  exit 1
fi
toolchain=$here/cmake/toolchains/mingw-w64-x86_64.cmake
build=${KESTREL_WINDOWS_BUILD:-$here/build/windows}
jobs=${KESTREL_WINDOWS_JOBS:-$(nproc)}
(( jobs > 8 )) && jobs=8
what=${1:-all}

coin_tar=coin-456aefc834.tar.gz
sowin_tar=sowin-5e68d7a53a.tar.gz
sogui_tar=sogui-ca1e5817f4.tar.gz
soanydata_tar=soanydata-7ee364a6ec.tar.gz

# Static libraries and nothing the programs do not use: no sound, scripting,
# GLX/EGL, tests, documentation or examples.
coin_options=(-DCMAKE_BUILD_TYPE=Release -DCOIN_BUILD_SHARED_LIBS=OFF -DCOIN_BUILD_TESTS=OFF
              -DCOIN_BUILD_DOCUMENTATION=OFF -DCOIN_BUILD_EXAMPLES=OFF -DCOIN_BUILD_GLX=OFF
              -DCOIN_BUILD_EGL=OFF -DHAVE_SOUND=OFF -DCOIN_HAVE_JAVASCRIPT=OFF)
sowin_options=(-DCMAKE_BUILD_TYPE=Release -DSOWIN_BUILD_SHARED_LIBS=OFF -DSOWIN_BUILD_TESTS=OFF
               -DSOWIN_BUILD_DOCUMENTATION=OFF -DHAVE_SPACENAV_SUPPORT=OFF)

cache_key() {
  {
    (cd "$third_party" && sha256sum "$coin_tar" "$sowin_tar" "$sogui_tar" "$soanydata_tar")
    x86_64-w64-mingw32-g++-posix --version | head -n 1
    x86_64-w64-mingw32-gcc-posix --version | head -n 1
    cmake --version | head -n 1
    sha256sum "$toolchain" | cut -d' ' -f1
    echo "${coin_options[*]}" "${sowin_options[*]}"
    # The recipe below (the header-name change, the submodule layout).
    sed -n '/^prepare_sources()/,/^}/p' "$0"
  } | sha256sum | cut -c1-16
}

prefix=${XDG_CACHE_HOME:-$HOME/.cache}/kestrel/windows-deps/$(cache_key)

# Unpacks the sources into $1/src as SoWin's build expects them. Part of the
# cache key: a change here rebuilds the dependencies.
prepare_sources() {
  local src=$1/src
  mkdir -p "$src"
  tar -xzf "$third_party/$coin_tar" -C "$src"
  tar -xzf "$third_party/$sowin_tar" -C "$src"
  # SoWin's submodules, which an archive leaves out.
  tar -xzf "$third_party/$sogui_tar" -C "$src"
  tar -xzf "$third_party/$soanydata_tar" -C "$src"
  rm -rf "$src/sowin/src/Inventor/Win/common" "$src/sowin/data"
  mv "$src/sogui" "$src/sowin/src/Inventor/Win/common"
  mv "$src/soanydata" "$src/sowin/data"
  # MinGW's header is winsock2.h; on a case-sensitive file system Coin's
  # timeval size check would not find WinSock2.h.
  sed -i 's/WinSock2\.h/winsock2.h/' "$src/coin/CMakeLists.txt"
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

build_deps() {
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
  touch "$prefix/.complete"
  rm -rf "$work"
  echo "windows.sh: Coin and SoWin built in $((SECONDS - start)) s into $prefix"
}

build_programs() {
  mkdir -p "$build"
  cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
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

case $what in
  deps) build_deps ;;
  build) build_deps; build_programs ;;
  test) build_deps; build_programs; run_tests ;;
  package) build_deps; build_programs; package ;;
  prefix) echo "$prefix" ;;
  all) build_deps; build_programs; package; run_tests ;;
  *) echo "usage: $0 [deps|build|test|package|all|prefix]" >&2; exit 2 ;;
esac
