#!/usr/bin/python3
"""Writes the Zaze-to-Cyrillic model bundle from the trained weights and the lexicon.

Usage: make_bundle.py WORK ZELMORA_TOOL OUT.gz
Reads WORK/weights.npz and WORK/network.json (train.py) and WORK/lexicon.json (prepare_data.py); the skeleton of
every Zaze spelling comes from the engine's own rules (zelmora-tool zaze2kz-skeletons), so the index holds exactly
the keys the engine looks up. Writes WORK/model.json and the gzipped bundle through zelmora-tool zaze2kz-bundle.
"""
import collections
import json
import subprocess
import sys
from pathlib import Path


def skeleton_keys(tool, spellings):
    """The index key ("0x" + 16 hex digits) of every Zaze spelling, from the engine's rules."""
    text = "\n".join(spellings) + "\n"
    result = subprocess.run([tool, "zaze2kz-skeletons"], input=text.encode(), capture_output=True, check=True)
    keys = result.stdout.decode().split("\n")[: len(spellings)]
    if len(keys) != len(spellings):
        raise SystemExit("zaze2kz-skeletons gave a different number of lines")
    return dict(zip(spellings, keys))


def main():
    work, tool, out = Path(sys.argv[1]), sys.argv[2], sys.argv[3]
    network = json.loads((work / "network.json").read_text(encoding="utf-8"))
    lexicon = json.loads((work / "lexicon.json").read_text(encoding="utf-8"))
    words = lexicon["words"]
    spellings = sorted({z for w in words for z in w["zaze"]})
    keys = skeleton_keys(tool, spellings)

    # Postings of a skeleton: its words, most frequent first (the order candidates are offered in).
    postings = collections.defaultdict(set)
    for w in words:
        for z in w["zaze"]:
            postings[keys[z]].add(w["text"])
    frequency = {w["text"]: w["frequency"] for w in words}
    skeletons = [
        {"key": key, "words": sorted(texts, key=lambda t: (-frequency[t], t))} for key, texts in sorted(postings.items())
    ]
    model = dict(network)
    model["words"] = [{"text": w["text"], "casing": w["casing"], "frequency": w["frequency"]} for w in words]
    model["skeletons"] = skeletons
    model["bigrams"] = lexicon["bigrams"]
    model["capitaliseAfter"] = lexicon["capitaliseAfter"]
    model["capitaliseBefore"] = lexicon["capitaliseBefore"]
    (work / "model.json").write_text(json.dumps(model, ensure_ascii=False), encoding="utf-8")
    subprocess.run([tool, "zaze2kz-bundle", str(work / "weights.npz"), str(work / "model.json"), out], check=True)


if __name__ == "__main__":
    main()
