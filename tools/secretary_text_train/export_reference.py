#!/usr/bin/python3
"""Writes the numpy reference the app's network is checked against: a model filled from a seeded splitmix64
stream (the same stream as the tests' fixture writer), 200 words and their 42 outputs each.

Usage: export_reference.py OUT.json
"""
import json
import random
import sys

import numpy as np

import textmodel as tm

SEED, SCALE = 20261218, 0.5
MASK = (1 << 64) - 1
WORDS = ("мен сен ол біз сіз олар кітап оқу жазу үй мектеп бала ана әке қала ауыл жол су нан сүт қалай қайда неге "
         "қашан бүгін ертең кеше жақсы үлкен кіші жаңа ескі ақ қара көк қызыл бір екі үш және бірақ").split()


def stream(seed):
    state = seed
    while True:
        state = (state + 0x9E3779B97F4A7C15) & MASK
        z = state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        yield z ^ (z >> 31)


def main():
    rows = len(WORDS) + 2
    draw = stream(SEED)
    tensors = {}
    for name, shape in tm.shapes(rows).items():
        count = int(np.prod(shape))
        values = [np.float32(((next(draw) >> 11) * 2.0 ** -53 - 0.5) * SCALE) for _ in range(count)]
        tensors[name] = np.array(values, dtype=np.float32).reshape(shape)
    vocabulary = {"<pad>": 0, "<unk>": 1, **{w: i + 2 for i, w in enumerate(WORDS)}}
    rng = random.Random(SEED)
    text = [rng.choice(WORDS) if rng.random() < 0.8 else rng.choice(["сәлем", "досым", "12", "ә", "кітаптар"])
            for _ in range(200)]
    punctuation, casing, context = tm.predict(tensors, vocabulary, text)
    rows_out = [[round(float(v), 9) for v in np.concatenate([p, c, x])] for p, c, x in zip(punctuation, casing, context)]
    out = {"seed": SEED, "scale": SCALE, "vocabulary": WORDS, "words": text, "outputs": rows_out}
    with open(sys.argv[1], "w", encoding="utf-8") as f:
        json.dump(out, f, ensure_ascii=False, separators=(",", ":"))
        f.write("\n")


if __name__ == "__main__":
    main()
