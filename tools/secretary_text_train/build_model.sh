#!/bin/sh
# Rebuilds assets/runtime/secretary_text_model.gz, its manifest secretary_text_model.json and the editor's rules
# secretary_text_rules.json from the pinned Debian packages of tools/zaze2kz_train/sources.txt, and the held-out
# sample tests/data/secretary_text_heldout.txt. Needs tools/zaze2kz_train/setup.sh run once. Deterministic: a
# second run writes the same bytes. CI never retrains: the outputs are committed.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=${WORK:-$root/tools/zaze2kz_train/work}
"$root/tools/zaze2kz_train/fetch_sources.sh" "$work"
/usr/bin/python3 "$root/tools/zaze2kz_train/extract_corpus.py" "$work"
cd "$here"
/usr/bin/python3 prepare.py "$work" "$root/assets/runtime/secretary_text_rules.json" \
    "$root/tests/data/secretary_text_heldout.txt"
/usr/bin/python3 train.py "$work" "$root/assets/runtime/secretary_text_model.gz" \
    "$root/assets/runtime/secretary_text_model.json" | tee "$work/secretary/train.log"
