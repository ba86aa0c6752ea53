#!/usr/bin/python3
"""Log-probability rows of the trained network for a few windows, as the trainer computes them, for the test that
compares them with the engine's rows from the shipped bundle.

Usage: export_fixture.py WORK OUT.json
The weights are rounded to binary16 first, as the bundle stores them; the rows are computed in double precision.
"""
import json
import sys
from pathlib import Path

import torch

sys.path.insert(0, str(Path(__file__).resolve().parent))
import train  # noqa: E402

# A Zaze sentence as the project's rules write it.
TEXT = "\u0628\u06c7\u0644 \u0621\u0645\u0627\u062a\u0649\u0646\u062f\u0649 \u0643\u0648\u0634\u0649\u0631\u06cb \u0621\u06c7\u0634\u0649\u0646 \u062a\u0627\u06ad\u062f\u0627\u06ad\u0649\u0632\u060c \u0633\u0648\u062f\u0627\u0646 \u0643\u06d5\u064a\u0649\u0646 \u0642\u0648\u064a\u06cb \u0628\u0627\u062a\u0649\u0631\u0645\u0627\u0633\u0649\u0646 \u0628\u0627\u0633\u0649\u06ad\u0649\u0632."
# Word ranges relative to the window: the second window cuts one word at its left edge and one at its right.
WINDOWS = [
    {"start": 0, "length": 72, "words": [[0, 3], [4, 8], [64, 7]]},
    {"start": 13, "length": 30, "words": [[0, 6], [13, 8], [29, 1]]},
]


def main():
    work, out = Path(sys.argv[1]), Path(sys.argv[2])
    checkpoint = torch.load(work / "checkpoint.pt")
    alphabet = checkpoint["alphabet"]
    model = train.Network(len(alphabet), len(train.OUTPUT_ALPHABET))
    model.load_state_dict({k: v.half().float() for k, v in checkpoint["model"].items()})
    model = model.double().eval()
    index = {c: i for i, c in enumerate(alphabet) if i >= 2}
    windows = []
    with torch.no_grad():
        for window in WINDOWS:
            chars = TEXT[window["start"] : window["start"] + window["length"]]
            symbols = torch.tensor([[index.get(c, 1) for c in chars]])
            mask = torch.ones(1, len(chars), 1, dtype=torch.double)
            frames = model.frames(model.states(symbols, mask))[0]  # [T, 2, B]
            words = []
            for offset, length in window["words"]:
                rows = frames[offset : offset + length].reshape(-1, frames.shape[-1])
                words.append({"offset": offset, "length": length, "rows": [[round(v, 5) for v in r] for r in rows.tolist()]})
            windows.append({"start": window["start"], "length": window["length"], "words": words})
    out.write_text(json.dumps({"text": TEXT, "windows": windows}, ensure_ascii=False) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
