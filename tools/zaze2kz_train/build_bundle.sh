#!/bin/sh
# Rebuilds assets/runtime/r6_zaze2kz_ctc.gz from pinned Debian packages: downloads and checks them, extracts the
# Kazakh text and the word lists, converts everything to Zaze with the project's rules, trains the network and
# writes the bundle. Needs setup.sh run once and zelmora-tool built (scripts/build --target zelmora-tool).
# The held-out text in heldout/ is rewritten as well; the run is deterministic.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=${WORK:-$here/work}
tool=${ZELMORA_TOOL:-$root/build/bin/zelmora-tool}
"$here/fetch_sources.sh" "$work"
/usr/bin/python3 "$here/extract_corpus.py" "$work"
/usr/bin/python3 "$here/prepare_data.py" "$work" "$tool"
/usr/bin/python3 "$here/train.py" "$work" | tee "$work/train.log"
/usr/bin/python3 "$here/make_bundle.py" "$work" "$tool" "$root/assets/runtime/r6_zaze2kz_ctc.gz"
/usr/bin/python3 "$here/export_fixture.py" "$work" "$root/tests/data/zaze2kz_trainer_rows.json"
