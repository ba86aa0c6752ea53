#!/bin/sh
# Downloads the pinned Debian packages of sources.txt into WORK/debs, checks their digests and unpacks them into
# WORK/root/<package>. WORK defaults to tools/tts_voice_train/work (git-ignored). Nothing downloaded is committed.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=${1:-$here/work}
"$here/../fetch_pinned_debs.sh" "$here/sources.txt" "$work"
echo "sources ready in $work"
