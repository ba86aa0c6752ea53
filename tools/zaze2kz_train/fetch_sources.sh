#!/bin/sh
# Downloads the pinned Debian packages of sources.txt into WORK/debs, checks their digests and unpacks them into
# WORK/root/<package>. WORK defaults to tools/zaze2kz_train/work (git-ignored). Nothing downloaded is committed.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=${1:-$here/work}
"$here/../fetch_pinned_debs.sh" "$here/sources.txt" "$work"
# The OCR word list: every word form of the Kazakh dictionary graph.
tessdata=$(find "$work/root/tesseract-ocr-kaz" -name kaz.traineddata | head -n 1)
mkdir -p "$work/tess"
combine_tessdata -u "$tessdata" "$work/tess/kaz." >/dev/null
dawg2wordlist "$work/tess/kaz.lstm-unicharset" "$work/tess/kaz.lstm-word-dawg" "$work/tess/words.txt" >/dev/null
echo "sources ready in $work"
