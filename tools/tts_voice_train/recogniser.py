#!/usr/bin/python3
"""A small phoneme recogniser (CTC) trained on espeak-ng's own audio of the training sentences; the yardstick of
measure.py's phoneme error rate. Usage: recogniser.py WORK [--minutes M]  (writes WORK/recogniser.pt)."""
import json
import sys
import time
from pathlib import Path

import numpy as np
import torch
from torch import nn

sys.path.insert(0, str(Path(__file__).resolve().parent))
import voice_audio as va  # noqa: E402
from prepare_data import CONSONANTS, VOWELS  # noqa: E402

PHONEMES = sorted(set(VOWELS) | set(CONSONANTS))
INDEX = {t: i + 1 for i, t in enumerate(PHONEMES)}  # 0 is the CTC blank


def targets(tokens):
    return [INDEX[int(t)] for t in tokens if int(t) in INDEX]


class Recogniser(nn.Module):
    def __init__(self):
        super().__init__()
        self.front = nn.Sequential(nn.Conv1d(va.MELS, 192, 5, stride=2, padding=2), nn.ReLU(),
                                   nn.Conv1d(192, 192, 5, padding=2), nn.ReLU())
        self.rnn = nn.GRU(192, 128, batch_first=True, bidirectional=True)
        self.out = nn.Linear(256, len(PHONEMES) + 1)

    def forward(self, mel):  # [B, T, MELS] normalised -> log-probabilities [B, T / 2, classes]
        x = self.front(mel.transpose(1, 2)).transpose(1, 2)
        return torch.log_softmax(self.out(self.rnn(x)[0]), -1)


def normalise(mel, stats):
    return (np.asarray(mel, np.float32) - stats["mean"]) / stats["std"]


def decode(log_probs):
    best = log_probs.argmax(-1).tolist()
    out, last = [], 0
    for b in best:
        if b != last and b != 0:
            out.append(b)
        last = b
    return out


def edit_distance(a, b):
    row = list(range(len(b) + 1))
    for i in range(1, len(a) + 1):
        prev, row[0] = row[0], i
        for j in range(1, len(b) + 1):
            cur = min(row[j] + 1, row[j - 1] + 1, prev + (a[i - 1] != b[j - 1]))
            prev, row[j] = row[j], cur
    return row[-1]


def main():
    work = Path(sys.argv[1])
    minutes = float(sys.argv[sys.argv.index("--minutes") + 1]) if "--minutes" in sys.argv else 20.0
    torch.set_num_threads(1)
    torch.manual_seed(3)
    stats = json.loads((work / "data/stats.json").read_text())
    data = np.load(work / "data/train.npz", allow_pickle=True)
    rows = [(normalise(m, stats), targets(t)) for m, t in zip(data["mel"], data["tokens"])]
    rng = np.random.default_rng(3)
    model = Recogniser()
    optimiser = torch.optim.Adam(model.parameters(), lr=1e-3)
    ctc = nn.CTCLoss(zero_infinity=True)
    started, step = time.time(), 0
    while time.time() - started < minutes * 60:
        index = rng.choice(len(rows), 12, replace=False)
        batch = [rows[i] for i in index]
        t = max(len(m) for m, _ in batch)
        mel = torch.zeros(len(batch), t, va.MELS)
        for b, (m, _) in enumerate(batch):
            mel[b, :len(m)] = torch.from_numpy(m)
        log_probs = model(mel)
        lengths = torch.tensor([(len(m) + 1) // 2 for m, _ in batch])
        target = torch.tensor([x for _, y in batch for x in y])
        target_lengths = torch.tensor([len(y) for _, y in batch])
        loss = ctc(log_probs.transpose(0, 1), target, lengths, target_lengths)
        optimiser.zero_grad()
        loss.backward()
        torch.nn.utils.clip_grad_norm_(model.parameters(), 5.0)
        optimiser.step()
        step += 1
        if step % 100 == 0:
            print(f"step {step} {(time.time() - started) / 60:.1f} min ctc {loss.item():.3f}", flush=True)
            torch.save(model.state_dict(), work / "recogniser.pt")
    torch.save(model.state_dict(), work / "recogniser.pt")


if __name__ == "__main__":
    main()
