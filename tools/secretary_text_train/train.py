#!/usr/bin/python3
"""Trains the transcript text model and writes it gzip-compressed with its manifest.

The network is the one the app evaluates: per word a 32-number embedding and two 16-number averages of prefix and
suffix bucket embeddings, an input projection with ReLU, four residual dilated convolutions (dilations 1, 2, 4, 8)
each followed by layer normalisation and ReLU, and three heads. The input is what a recogniser gives: lower-cased
words without marks, some of them with a letter swapped; the targets are the mark after each word, its capital,
and, at masked and swapped words, the original word scored against the tied embedding rows.
Seeded, one thread, deterministic algorithms: two runs write the same bytes.

Usage: train.py WORK MODEL_GZ MANIFEST [--epochs N]
"""
import argparse
import hashlib
import json
import math
import random
import time
from pathlib import Path

import numpy as np
import torch
import torch.nn.functional as F
from torch import nn

import textmodel as tm

SEED = 20261218
SPAN = tm.WINDOW + 2 * tm.CONTEXT
SWAPS = {"а": "ә", "ә": "а", "о": "ө", "ө": "о", "у": "ұү", "ұ": "үу", "ү": "ұу", "к": "қ", "қ": "к", "г": "ғ",
         "ғ": "г", "н": "ң", "ң": "н", "ы": "і", "і": "ыи", "и": "і"}
DEFAULT_THRESHOLDS = [0, 0.55, 0.6, 0.7, 0.8, 0.8, 0.85, 0.9]


class Network(nn.Module):
    def __init__(self, rows):
        super().__init__()
        D = tm.DIMENSION
        self.word = nn.Embedding(rows, tm.WORD_DIM)
        self.affix = nn.Embedding(tm.BUCKETS, tm.AFFIX_DIM)
        self.input = nn.Linear(tm.WORD_DIM + 2 * tm.AFFIX_DIM, D)
        self.convs = nn.ModuleList(nn.Conv1d(D, D, 3, dilation=d, padding=d) for d in tm.DILATIONS)
        self.norms = nn.ModuleList(nn.LayerNorm(D, eps=1e-5) for _ in tm.DILATIONS)
        self.punctuation = nn.Linear(D, 8)
        self.casing = nn.Linear(D, 2)
        self.context = nn.Linear(D, tm.WORD_DIM)
        nn.init.normal_(self.word.weight, std=0.3)
        nn.init.normal_(self.affix.weight, std=0.3)

    def forward(self, feats, mask):
        """feats [N, T, 7], mask [N, T, 1]: 1 for words, 0 past the end (outside the window)."""
        w = self.word(feats[..., 0])
        pre = self.affix(feats[..., 1:4]).mean(dim=2)
        suf = self.affix(feats[..., 4:7]).mean(dim=2)
        x = F.relu(self.input(torch.cat([w, pre, suf], dim=-1))) * mask
        for conv, norm in zip(self.convs, self.norms):
            y = x + conv(x.transpose(1, 2)).transpose(1, 2)
            x = F.relu(norm(y)) * mask
        return self.punctuation(x), self.casing(x), self.context(x)


def swapped(word, rng):
    places = [i for i, c in enumerate(word) if c in SWAPS and not (i >= len(word) - 3 and c in "нң")]
    if not places:
        return None
    i = rng.choice(places)
    return word[:i] + rng.choice(SWAPS[word[i]]) + word[i + 1:]


def batches(paragraphs, vocabulary, rng, batch_size, corrupt):
    """Chunks of up to SPAN words with features, labels, context targets and the mask."""
    stream = [w for p in paragraphs for w in p]
    starts = list(range(0, len(stream), SPAN))
    rng.shuffle(starts)
    for b in range(0, len(starts), batch_size):
        group = starts[b:b + batch_size]
        feats = np.zeros((len(group), SPAN, 7), dtype=np.int64)
        marks = np.full((len(group), SPAN), -100, dtype=np.int64)
        caps = np.full((len(group), SPAN), -100, dtype=np.int64)
        targets = np.full((len(group), SPAN), -100, dtype=np.int64)
        mask = np.zeros((len(group), SPAN, 1), dtype=np.float32)
        for row, s in enumerate(group):
            for t, (word, mark, cap) in enumerate(stream[s:s + SPAN]):
                shown = word
                if corrupt and KAZ(word):
                    roll = rng.random()
                    if roll < 0.08:
                        shown = swapped(word, rng) or word
                    elif roll < 0.12:
                        shown = None
                    if shown != word and word in vocabulary:
                        targets[row, t] = vocabulary[word]
                f = tm.features(shown or word, vocabulary)
                if shown is None:
                    f[0] = tm.UNKNOWN
                elif shown != word:
                    f[0] = vocabulary.get(shown, tm.UNKNOWN)
                feats[row, t] = f
                marks[row, t], caps[row, t], mask[row, t, 0] = mark, cap, 1
        yield (torch.from_numpy(feats), torch.from_numpy(marks), torch.from_numpy(caps), torch.from_numpy(targets),
               torch.from_numpy(mask))


def KAZ(word):
    return len(word) >= 4 and all("а" <= c <= "я" or c in "әіңғүұқөһё" for c in word)


def tune(probabilities, gold):
    """Per mark, the threshold on the dev split that gives the best F1 when that mark wins."""
    choice = probabilities.argmax(axis=1)
    out = [0.0]
    for c in range(1, 8):
        best, best_f1 = DEFAULT_THRESHOLDS[c], -1
        for th in np.arange(0.30, 0.96, 0.05):
            th = round(float(th), 2)
            predicted = (choice == c) & (probabilities[:, c] >= th)
            tp = int((predicted & (gold == c)).sum())
            fp, fn = int(predicted.sum()) - tp, int((gold == c).sum()) - tp
            f1 = 2 * tp / max(1, 2 * tp + fp + fn)
            if (gold == c).sum() >= 5 and f1 > best_f1:
                best, best_f1 = th, f1
        out.append(best)
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("work")
    parser.add_argument("model")
    parser.add_argument("manifest")
    parser.add_argument("--epochs", type=int, default=12)
    args = parser.parse_args()
    torch.manual_seed(SEED)
    torch.set_num_threads(1)
    torch.use_deterministic_algorithms(True)
    torch.set_flush_denormal(True)
    rng = random.Random(SEED)

    data = json.loads((Path(args.work) / "secretary" / "data.json").read_text(encoding="utf-8"))
    vocabulary = data["vocabulary"]
    rows = len(vocabulary)
    net = Network(rows)
    optimizer = torch.optim.Adam(net.parameters(), lr=3e-3)
    steps = args.epochs * math.ceil(sum(len(p) for p in data["train"]) / SPAN / 32)
    schedule = torch.optim.lr_scheduler.OneCycleLR(optimizer, max_lr=3e-3, total_steps=steps + 1)
    mark_weight = torch.tensor([1.0, 2.0, 2.0, 3.0, 3.0, 3.0, 3.0, 3.0])
    for epoch in range(args.epochs):
        started, total, n = time.time(), 0.0, 0
        net.train()
        for feats, marks, caps, targets, mask in batches(data["train"], vocabulary, rng, 32, True):
            punctuation, casing, context = net(feats, mask)
            loss = F.cross_entropy(punctuation.reshape(-1, 8), marks.reshape(-1), weight=mark_weight)
            loss = loss + F.cross_entropy(casing.reshape(-1, 2), caps.reshape(-1))
            picked = targets.reshape(-1) >= 0
            if picked.any():
                scores = context.reshape(-1, tm.WORD_DIM)[picked] @ net.word.weight.T / math.sqrt(tm.WORD_DIM)
                loss = loss + 0.5 * F.cross_entropy(scores, targets.reshape(-1)[picked])
            optimizer.zero_grad()
            loss.backward()
            optimizer.step()
            schedule.step()
            total, n = total + float(loss), n + 1
        print(f"epoch {epoch + 1}: loss {total / n:.4f} ({time.time() - started:.0f} s)", flush=True)

    tensors = {}
    state = net.state_dict()
    for name in tm.shapes(rows):
        value = state[name].detach().numpy().astype(np.float32)
        tensors[name] = value.reshape(tm.shapes(rows)[name])

    # Thresholds from the dev split, through the app's own computation.
    probs, gold = [], []
    for p in data["dev"]:
        words = [w for w, _, _ in p]
        punctuation, _, _ = tm.predict(tensors, vocabulary, words)
        e = np.exp(punctuation - punctuation.max(axis=1, keepdims=True))
        probs.append(e / e.sum(axis=1, keepdims=True))
        gold.extend(m for _, m, _ in p)
    thresholds = tune(np.concatenate(probs), np.array(gold))
    print("thresholds", thresholds)

    header = {"schemaVersion": 1, "architecture": tm.ARCHITECTURE, "dimension": tm.DIMENSION,
              "vocabulary": vocabulary, "frequencies": data["frequencies"], "thresholds": thresholds,
              "properCase": data["properCase"]}
    packed = tm.gzip_bytes(tm.model_bytes(header, tensors))
    Path(args.model).write_bytes(packed)
    manifest = {"schemaVersion": 1, "assetSha256": hashlib.sha256(packed).hexdigest(), "words": rows,
                "source": "tools/secretary_text_train"}
    Path(args.manifest).write_text(json.dumps(manifest, indent=2) + "\n", encoding="utf-8")
    print(f"wrote {args.model}: {len(packed)} bytes, sha256 {manifest['assetSha256']}")


if __name__ == "__main__":
    main()
