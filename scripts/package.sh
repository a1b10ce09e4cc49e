#!/usr/bin/env bash
# Builds the Debian package of the seven programs (CPack; the dependencies
# come from the binaries through dpkg-shlibdeps) and checks it with lintian.
# Usage: scripts/package.sh
# Output: build/package/kestrel_VERSION_ARCH.deb; install it with
#   sudo apt install ./build/package/kestrel_*.deb
# KESTREL_QT=6 builds it against SoQt for Qt 6 (then it depends on SoQt for
# Qt 6's packages), in build/package-qt6.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh package

qt="${KESTREL_QT:-5}"
build=build/package
[ "$qt" = 5 ] || build="$build-qt$qt"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTREL_TESTS=OFF -DKESTREL_QT="$qt" >/dev/null
cmake --build "$build" -j"${KESTREL_JOBS:-$(nproc)}"
rm -f "$build"/kestrel_*.deb
cpack --config "$build/CPackConfig.cmake" -B "$build" >"$build/cpack.log" || { cat "$build/cpack.log"; exit 1; }
# lintian warns that it runs as root, when it does.
lintian --fail-on error "$build"/kestrel_*.deb 2> >(grep -v 'root privileges' >&2)
ls "$build"/kestrel_*.deb
