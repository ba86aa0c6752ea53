#!/usr/bin/python3
"""Trains the Zaze-to-Cyrillic character network with CTC and exports its weights for zelmora-tool zaze2kz-bundle.

The network is the one the engine evaluates: an embedding, an input block (projection plus SiLU of a convolution,
then layer normalisation), residual dilated convolutions with SiLU and layer normalisation, and a head that turns
every character's state into two frames of log-probabilities over the blank and the Kazakh Cyrillic letters.
Windows have hard edges: positions outside a window are zero at every layer, as in the engine.

Usage: train.py WORK [--epochs N]
Reads WORK/train.jsonl (prepare_data.py); writes WORK/weights.npz, WORK/network.json (alphabets and dilations)
and WORK/checkpoint.pt.
"""
import argparse
import json
import math
import random
import time
from pathlib import Path

import numpy as np
import torch
import torch.nn.functional as F
from torch import nn

SEED = 20261216
LOWER = "аәбвгғдеёжзийкқлмнңоөпрстуұүфхһцчшщъыіьэюя"
OUTPUT_ALPHABET = "_" + LOWER + LOWER.upper()
OUTPUT_INDEX = {c: i for i, c in enumerate(OUTPUT_ALPHABET) if i > 0}
ZAZE_LETTERS = (
    "\u0621\u0627\u0628\u062A\u062C\u062D\u062F\u0631\u0632\u0633\u0634\u0639\u063A"
    "\u0641\u0642\u0643\u0644\u0645\u0646\u0647\u0648\u0649\u064A\u0675\u0676\u0677\u0678"
    "\u067E\u0686\u06A9\u06AD\u06AF\u06BE\u06C6\u06C7\u06CB\u06D5"
)
EMBEDDING_DIM, CHANNELS, KERNEL, HEAD_DIM = 32, 96, 5, 64
DILATIONS = [1, 2, 4, 8]
CONTEXT = 26  # characters of context the engine gives a word on each side


class Network(nn.Module):
    def __init__(self, input_symbols, output_symbols):
        super().__init__()
        C, D, E, G = EMBEDDING_DIM, CHANNELS, KERNEL, HEAD_DIM
        self.embedding = nn.Embedding(input_symbols, C)
        self.input_conv = nn.Conv1d(C, D, E, padding=E // 2)
        self.input_proj = nn.Linear(C, D)
        self.input_norm = nn.LayerNorm(D, eps=1e-5)
        self.layers = nn.ModuleList()
        for d in DILATIONS:
            layer = nn.Module()
            layer.conv = nn.Conv1d(D, D, E, dilation=d, padding=d * (E - 1) // 2)
            layer.norm = nn.LayerNorm(D, eps=1e-5)
            self.layers.append(layer)
        self.head_hidden = nn.Linear(D, 2 * G)
        self.head_output = nn.Linear(G, output_symbols)

    def states(self, symbols, mask):
        """symbols [N, T], mask [N, T, 1] (1 inside the window) -> final states [N, T, D]."""
        e = self.embedding(symbols) * mask
        x = self.input_proj(e) + F.silu(self.input_conv(e.transpose(1, 2)).transpose(1, 2))
        x = self.input_norm(x) * mask
        for layer in self.layers:
            y = x + F.silu(layer.conv(x.transpose(1, 2)).transpose(1, 2))
            x = layer.norm(y) * mask
        return x

    def frames(self, states):
        """states [..., D] -> log-probabilities [..., 2, B]."""
        hidden = F.silu(self.head_hidden(states))
        hidden = hidden.reshape(*hidden.shape[:-1], 2, HEAD_DIM)
        return F.log_softmax(self.head_output(hidden), dim=-1)


def load_records(work):
    records = []
    with open(work / "train.jsonl", encoding="utf-8") as f:
        for line in f:
            r = json.loads(line)
            words = [(s, n, [OUTPUT_INDEX[c] for c in w]) for s, n, w in r["w"] if all(c in OUTPUT_INDEX for c in w)]
            if words:
                records.append((r["z"], words))
    return records


def input_alphabet(records):
    counts = {}
    for text, _ in records:
        for c in text:
            counts[c] = counts.get(c, 0) + 1
    chars = set(ZAZE_LETTERS) | {c for c, n in counts.items() if n >= 3 and ord(c) < 0xD800}
    chars -= {"\u0000", "\uFFFD"}
    return "\u0000\uFFFD" + "".join(sorted(chars))


def crops(records, rng):
    """One example per record: the whole sentence or a window around one word, as the engine cuts them."""
    out = []
    for text, words in records:
        if rng.random() < 0.5:
            out.append((text, 0, len(text), words))
            continue
        s, n, _ = words[rng.randrange(len(words))]
        start = max(0, s - CONTEXT - rng.randrange(0, 17))
        end = min(len(text), s + n + CONTEXT + rng.randrange(0, 17))
        inside = [(ws - start, wn, t) for ws, wn, t in words if ws >= start and ws + wn <= end]
        out.append((text, start, end, inside))
    return out


def batches(examples, size, rng):
    rng.shuffle(examples)
    groups = []
    for i in range(0, len(examples), size * 50):
        block = sorted(examples[i : i + size * 50], key=lambda e: e[2] - e[1])
        groups += [block[j : j + size] for j in range(0, len(block), size)]
    rng.shuffle(groups)
    return groups


def tensors(batch, index):
    T = max(end - start for _, start, end, _ in batch)
    symbols = torch.zeros(len(batch), T, dtype=torch.long)
    mask = torch.zeros(len(batch), T, 1)
    frame_index, input_lengths, targets, target_lengths = [], [], [], []
    for b, (text, start, end, words) in enumerate(batch):
        symbols[b, : end - start] = torch.tensor([index.get(c, 1) for c in text[start:end]])
        mask[b, : end - start] = 1
        for s, n, target in words:
            # A word whose target cannot fit its frames teaches nothing.
            repeats = sum(1 for i in range(1, len(target)) if target[i] == target[i - 1])
            if len(target) + repeats > 2 * n:
                continue
            frame_index.append([(b * T + s) * 2 + f for f in range(2 * n)])
            input_lengths.append(2 * n)
            targets += target
            target_lengths.append(len(target))
    width = max(input_lengths) if input_lengths else 1
    padded = torch.tensor([row + [row[-1]] * (width - len(row)) for row in frame_index], dtype=torch.long)
    return symbols, mask, padded, torch.tensor(input_lengths), torch.tensor(targets), torch.tensor(target_lengths)


def loss_of(model, batch, index):
    symbols, mask, frame_index, input_lengths, targets, target_lengths = tensors(batch, index)
    states = model.states(symbols, mask)
    frames = model.frames(states).reshape(-1, len(OUTPUT_ALPHABET))
    log_probs = frames[frame_index].transpose(0, 1)  # [frames, words, B]
    return F.ctc_loss(log_probs, targets, input_lengths, target_lengths, blank=0, zero_infinity=True)


def greedy_word_accuracy(model, records, index):
    right = total = 0
    with torch.no_grad():
        for i in range(0, len(records), 64):
            batch = [(t, 0, len(t), w) for t, w in records[i : i + 64]]
            symbols, mask, *_ = tensors(batch, index)
            best = model.frames(model.states(symbols, mask)).argmax(-1)  # [N, T, 2]
            for b, (_, _, _, words) in enumerate(batch):
                for s, n, target in words:
                    path = best[b, s : s + n].reshape(-1).tolist()
                    decoded = [p for j, p in enumerate(path) if p != 0 and (j == 0 or p != path[j - 1])]
                    lower = lambda seq: [(x - 1) % 42 for x in seq]
                    right += lower(decoded) == lower(target)
                    total += 1
    return right / max(total, 1)


def export(model, alphabet, work):
    tensors_out = {}
    for name, value in model.state_dict().items():
        # The bundle writer names the embedding table by the module alone.
        tensors_out["embedding" if name == "embedding.weight" else name] = value.detach().numpy().astype(np.float32)
    np.savez(work / "weights.npz", **tensors_out)
    network = {"inputAlphabet": alphabet, "outputAlphabet": OUTPUT_ALPHABET, "dilations": DILATIONS}
    (work / "network.json").write_text(json.dumps(network, ensure_ascii=False), encoding="utf-8")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("work", type=Path)
    parser.add_argument("--epochs", type=int, default=10)
    parser.add_argument("--batch", type=int, default=64)
    parser.add_argument("--lr", type=float, default=3e-3)
    parser.add_argument("--export-only", action="store_true", help="export WORK/checkpoint.pt again")
    args = parser.parse_args()
    if args.export_only:
        checkpoint = torch.load(args.work / "checkpoint.pt")
        model = Network(len(checkpoint["alphabet"]), len(OUTPUT_ALPHABET))
        model.load_state_dict(checkpoint["model"])
        export(model, checkpoint["alphabet"], args.work)
        return

    torch.manual_seed(SEED)
    torch.use_deterministic_algorithms(True)
    torch.set_num_threads(1)  # the machine is shared; one thread is also the fastest here
    torch.set_flush_denormal(True)
    rng = random.Random(SEED)

    records = load_records(args.work)
    alphabet = input_alphabet(records)
    index = {c: i for i, c in enumerate(alphabet) if i >= 2}
    rng.shuffle(records)
    check, train = records[:400], records[400:]
    model = Network(len(alphabet), len(OUTPUT_ALPHABET))
    optimiser = torch.optim.Adam(model.parameters(), lr=args.lr)
    steps = args.epochs * math.ceil(len(train) / args.batch)
    schedule = torch.optim.lr_scheduler.OneCycleLR(optimiser, max_lr=args.lr, total_steps=steps + 10, pct_start=0.1)
    print(f"{len(train)} training sentences, {len(alphabet)} input symbols, {steps} steps", flush=True)
    started = time.time()
    for epoch in range(args.epochs):
        model.train()
        total, n = 0.0, 0
        for batch in batches(crops(train, rng), args.batch, rng):
            loss = loss_of(model, batch, index)
            optimiser.zero_grad()
            loss.backward()
            nn.utils.clip_grad_norm_(model.parameters(), 1.0)
            optimiser.step()
            schedule.step()
            total += loss.item()
            n += 1
        model.eval()
        accuracy = greedy_word_accuracy(model, check, index)
        print(
            f"epoch {epoch + 1}: loss {total / n:.4f}, greedy word accuracy {accuracy:.4f}, "
            f"{time.time() - started:.0f} s",
            flush=True,
        )
        torch.save({"model": model.state_dict(), "alphabet": alphabet}, args.work / "checkpoint.pt")
        export(model, alphabet, args.work)


if __name__ == "__main__":
    main()
