#!/usr/bin/env bash
# Builds the Debian package of a build tree with CPack, unpacks it into a
# scratch root (dpkg -x) and checks it as a desktop would see it installed:
# exactly the given programs in usr/bin, each starting from there (and
# exiting 1 for want of a display), each with a manual page and a menu
# entry that desktop-file-validate passes without a remark, that starts the
# program outside a terminal and names an icon found at every hicolor size;
# dependencies computed from the binaries (Coin, and the package of the
# SoQt the programs link, with no Qt of the other major version); what
# the package says of each program against the build tables (text.py: each
# row's summary in its menu entry, manual page and the package description;
# one description and one icon a family, each family its own, and only the
# families' icons installed; each manual page's section); the copyright file
# carrying the project's licence; and no error from lintian.
#
# Usage: contents.sh BUILD_DIR "ICON_SIZES" -- PROGRAM...
#        (the rows as the build read them: BUILD_DIR/programs.tsv)
#        (CPACK: the cpack to use; SOQT_LIBRARY: the SoQt library linked,
#        QT_MAJOR: the Qt it was built for, 5 or 6)

set -uo pipefail

build="$1"
sizes="$2"
[ "${3:-}" = -- ] || { echo "usage: contents.sh BUILD_DIR \"ICON_SIZES\" -- PROGRAM..." >&2; exit 2; }
shift 3

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

if ! "${CPACK:-cpack}" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    exit 1
fi
deb="$(echo "$work"/out/*.deb)"
root="$work/root"
dpkg -x "$deb" "$root" || exit 1
echo "package: $(basename "$deb")"

depends="$(dpkg-deb -f "$deb" Depends)"
[[ "$depends" == *libcoin* ]] || fail "Depends names no Coin: '$depends'"
# The package that holds the SoQt library itself (the -dev package holds
# only the link), e.g. libsoqt620 for Qt 6's.
soqt_package="$(dpkg -S "$(readlink -f "$SOQT_LIBRARY")" 2>/dev/null | cut -d: -f1)"
if [ -z "$soqt_package" ]; then
    fail "no package holds the SoQt library $SOQT_LIBRARY"
elif ! grep -qE "(^|, )$soqt_package( |,|$)" <<<"$depends"; then
    fail "Depends does not name $soqt_package, the package of the SoQt linked ($SOQT_LIBRARY): '$depends'"
fi
other_qt=$((QT_MAJOR == 6 ? 5 : 6))
[[ "$depends" != *libqt$other_qt* ]] || fail "built for Qt $QT_MAJOR, Depends names Qt $other_qt: '$depends'"

[ "$(ls "$root/usr/bin" 2>/dev/null | sort)" = "$(printf '%s\n' "$@" | sort)" ] ||
    fail "usr/bin holds '$(ls "$root/usr/bin" 2>/dev/null | tr '\n' ' ')', not the programs '$*'"

# The value of a key in the menu entry $entry.
key() { sed -n "s/^$1=//p" "$entry"; }

for program in "$@"; do
    # Installed and stripped, it still loads: without a display it says so
    # by its status alone (a library left in the build tree would not load).
    DISPLAY='' "$root/usr/bin/$program" >/dev/null 2>"$work/err"
    status=$?
    [ "$status" -eq 1 ] && [ ! -s "$work/err" ] ||
        fail "$program: usr/bin/$program without a display: status $status, $(head -c 300 "$work/err")"
    [ -s "$root/usr/share/man/man1/$program.1.gz" ] || fail "$program: no manual page"
    entry="$root/usr/share/applications/$program.desktop"
    if [ ! -f "$entry" ]; then
        fail "$program: no menu entry usr/share/applications/$program.desktop"
        continue
    fi
    remarks="$(desktop-file-validate "$entry" 2>&1)" && [ -z "$remarks" ] ||
        fail "$program.desktop: $remarks"
    [ "$(key Exec)" = "$program" ] || fail "$program.desktop: Exec is '$(key Exec)'"
    [ "$(key Terminal)" = false ] || fail "$program.desktop: Terminal is '$(key Terminal)'"
    [ -n "$(key Comment)" ] || fail "$program.desktop: no Comment"
    icon="$(key Icon)"
    for n in $sizes; do
        png="usr/share/icons/hicolor/${n}x$n/apps/$icon.png"
        [ "$(identify -format %wx%h "$root/$png" 2>/dev/null)" = "${n}x$n" ] ||
            fail "$program: icon '$icon' is not a ${n}x$n PNG at $png"
    done
done

dpkg-deb -f "$deb" Description >"$work/description"
python3 "$(dirname "${BASH_SOURCE[0]}")/text.py" "$root" "$work/description" "$build/programs.tsv" ||
    failures=$((failures + 1))

# The copyright file in Debian's machine-readable format, its licence the
# project's LICENSE word for word (Debian indents it and marks empty lines
# with a dot).
copyright="$root/usr/share/doc/kestrel/copyright"
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "usr/share/doc/kestrel/copyright is not in the machine-readable format"
grep '^ ' "$copyright" | sed 's/^ //; s/^\.$//' >"$work/licence"
sed -n '/^Redistribution/,$p' "$(dirname "${BASH_SOURCE[0]}")/../../LICENSE" | cmp -s - "$work/licence" ||
    fail "usr/share/doc/kestrel/copyright does not carry LICENSE's BSD-3-clause text"

# lintian, run by root here, says so on stderr first.
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || fail "lintian reports errors"
grep -v 'root privileges' "$work/lintian.log" >&2

[ "$failures" -eq 0 ] || exit 1
echo "passed: $# programs"
