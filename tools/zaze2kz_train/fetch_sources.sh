#!/bin/sh
# Downloads the pinned Debian packages of sources.txt into WORK/debs, checks their digests and unpacks them into
# WORK/root/<package>. WORK defaults to tools/zaze2kz_train/work (git-ignored). Nothing downloaded is committed.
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
    rm -rf "$work/root/$package"
    mkdir -p "$work/root/$package"
    dpkg-deb -x "$deb" "$work/root/$package"
done
# The OCR word list: every word form of the Kazakh dictionary graph.
tessdata=$(find "$work/root/tesseract-ocr-kaz" -name kaz.traineddata | head -n 1)
mkdir -p "$work/tess"
combine_tessdata -u "$tessdata" "$work/tess/kaz." >/dev/null
dawg2wordlist "$work/tess/kaz.lstm-unicharset" "$work/tess/kaz.lstm-word-dawg" "$work/tess/words.txt" >/dev/null
echo "sources ready in $work"
