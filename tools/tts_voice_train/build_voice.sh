#!/bin/sh
# Rebuilds assets/offline/tts/model.vspl and its release record from pinned Debian packages: downloads and checks
# them, extracts the Kazakh text, has espeak-ng read it phoneme by phoneme, trains the front end and the measuring
# recogniser, exports the archive and measures it on the held-out sentences. Needs setup.sh run once and
# zelmora-tool built (scripts/build --target zelmora-tool). Every step resumes: the training from its checkpoint.
# TRAIN_MINUTES (55) is the front end's training time.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=${WORK:-$here/work}
tool=${ZELMORA_TOOL:-$root/build/bin/zelmora-tool}
minutes=${TRAIN_MINUTES:-55}
"$here/fetch_sources.sh" "$work"
[ -d "$work/sentences" ] || /usr/bin/python3 "$root/tools/zaze2kz_train/extract_corpus.py" "$work"
[ -f "$work/data/heldout.npz" ] || /usr/bin/python3 "$here/prepare_data.py" "$work" "$tool"
/usr/bin/python3 "$here/train.py" "$work" --minutes "$minutes" | tee -a "$work/train.log"
[ -f "$work/recogniser.pt" ] || /usr/bin/python3 "$here/recogniser.py" "$work" | tee "$work/recogniser.log"
/usr/bin/python3 "$here/export_voice.py" "$work" "$root/assets/offline/tts"
/usr/bin/python3 "$here/measure.py" "$work" "$root/assets/offline/tts/model.vspl" "$tool"
