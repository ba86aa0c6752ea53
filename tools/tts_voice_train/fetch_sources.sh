#!/bin/sh
# Downloads the pinned Debian packages of sources.txt into WORK/debs, checks their digests and unpacks them into
# WORK/root/<package>. WORK defaults to tools/tts_voice_train/work (git-ignored). Nothing downloaded is committed.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=${1:-$here/work}
mkdir -p "$work/debs" "$work/root"
grep -v '^#' "$here/sources.txt" | while read -r pinned digest role; do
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
        mkdir -p "$work/root/$package.tmp"
        dpkg-deb -x "$deb" "$work/root/$package.tmp"
        mv "$work/root/$package.tmp" "$work/root/$package"
    fi
done
echo "sources ready in $work"
