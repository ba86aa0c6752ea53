#!/bin/sh
# Usage: fetch_pinned_debs.sh SOURCES WORK
# Downloads the pinned Debian packages listed in SOURCES ("package=version sha256 role" lines, # for comments) into
# WORK/debs, checks their digests and unpacks each into WORK/root/<package> once. The trainers share it.
set -eu
sources=$1
work=$2
mkdir -p "$work/debs" "$work/root"
grep -v '^#' "$sources" | while read -r pinned digest role; do
    [ -n "$pinned" ] || continue
    package=${pinned%%=*}
    deb=$(ls "$work/debs/${package}_"*.deb 2>/dev/null | head -n 1 || true)
    if [ -z "$deb" ]; then
        (cd "$work/debs" && apt-get download "$pinned")
        deb=$(ls "$work/debs/${package}_"*.deb | head -n 1)
    fi
    actual=$(sha256sum "$deb" | cut -d' ' -f1)
    if [ "$actual" != "$digest" ]; then
        echo "digest mismatch for $pinned: $actual" >&2
        exit 1
    fi
    if [ ! -d "$work/root/$package" ]; then
        rm -rf "$work/root/$package.tmp"
        mkdir -p "$work/root/$package.tmp"
        dpkg-deb -x "$deb" "$work/root/$package.tmp"
        mv "$work/root/$package.tmp" "$work/root/$package"
    fi
done
