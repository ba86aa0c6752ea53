#!/usr/bin/python3
"""Trains the voice's front end on WORK/data/train.npz; resumes from WORK/checkpoint.pt.

Usage: train.py WORK [--minutes M] [--steps S]

The learning rate follows the time budget (M minutes of training in all, 50 by default, counted across resumes),
or S steps when given. A checkpoint is written every 200 steps and at the end. One thread, fixed seeds.
"""
import json
import math
import sys
import time
from pathlib import Path

import numpy as np
import torch

sys.path.insert(0, str(Path(__file__).resolve().parent))
import voice_audio as va  # noqa: E402
from voice_model import FrontEnd  # noqa: E402

FRAME_BUDGET = 3000  # frames per batch
PEAK_LR = 1.5e-3


def load(path, stats):
    data = np.load(path, allow_pickle=True)
    rows = []
    for tokens, stress, speaker, durations, mel in zip(data["tokens"], data["stress"], data["speaker"],
                                                      data["durations"], data["mel"]):
        rows.append((tokens.astype(np.int64), stress.astype(np.int64), int(speaker), durations.astype(np.int64),
                     (mel.astype(np.float32) - stats["mean"]) / stats["std"]))
    return rows


def batches(rows, rng):
    order = sorted(range(len(rows)), key=lambda i: len(rows[i][4]) + rng.integers(0, 40))
    out, current, longest = [], [], 0
    for i in order:
        frames = len(rows[i][4])
        if current and max(longest, frames) * (len(current) + 1) > FRAME_BUDGET:
            out.append(current)
            current, longest = [], 0
        current.append(i)
        longest = max(longest, frames)
    if current:
        out.append(current)
    rng.shuffle(out)
    return out


def collate(rows, index):
    picked = [rows[i] for i in index]
    n = max(len(r[0]) for r in picked)
    t = max(len(r[4]) for r in picked)
    tokens = torch.zeros(len(picked), n, dtype=torch.long)
    stress = torch.zeros(len(picked), n, dtype=torch.long)
    durations = torch.zeros(len(picked), n, dtype=torch.long)
    mel = torch.zeros(len(picked), t, va.MELS)
    token_mask = torch.zeros(len(picked), n, 1)
    for b, (tok, st, _, dur, m) in enumerate(picked):
        tokens[b, :len(tok)] = torch.from_numpy(tok)
        stress[b, :len(st)] = torch.from_numpy(st)
        durations[b, :len(dur)] = torch.from_numpy(dur)
        mel[b, :len(m)] = torch.from_numpy(m)
        token_mask[b, :len(tok)] = 1
    speaker = torch.tensor([r[2] for r in picked], dtype=torch.long)
    return tokens, stress, speaker, durations, mel, token_mask


def losses(model, batch):
    tokens, stress, speaker, durations, mel, token_mask = batch
    hidden, log_duration = model.encode(tokens, stress, speaker, token_mask)
    frames = torch.arange(mel.shape[1])
    prior, frame_mask = model.decode(hidden, durations, speaker, frames)
    mel_loss = (torch.abs(prior - mel) * frame_mask).sum() / (frame_mask.sum() * va.MELS)
    target = torch.log1p(durations.float())
    m = token_mask.squeeze(-1)
    duration_loss = (((log_duration - target) ** 2) * m).sum() / m.sum()
    return mel_loss, duration_loss


def main():
    work = Path(sys.argv[1])
    minutes = float(sys.argv[sys.argv.index("--minutes") + 1]) if "--minutes" in sys.argv else 50.0
    max_steps = int(sys.argv[sys.argv.index("--steps") + 1]) if "--steps" in sys.argv else None
    torch.set_num_threads(1)  # the machine is shared: more threads only wait on each other
    torch.set_flush_denormal(True)
    torch.manual_seed(1)
    rng = np.random.default_rng(1)
    stats = json.loads((work / "data/stats.json").read_text())
    train = load(work / "data/train.npz", stats)
    heldout = load(work / "data/heldout.npz", stats) if (work / "data/heldout.npz").exists() else []
    model = FrontEnd(len(va.VOICES))
    optimiser = torch.optim.AdamW(model.parameters(), lr=PEAK_LR, weight_decay=1e-4)
    checkpoint = work / "checkpoint.pt"
    step, elapsed = 0, 0.0
    if checkpoint.exists():
        state = torch.load(checkpoint)
        model.load_state_dict(state["model"])
        optimiser.load_state_dict(state["optimiser"])
        step, elapsed = state["step"], state["elapsed"]
        print(f"resumed at step {step}, {elapsed / 60:.1f} min", flush=True)

    def save():
        torch.save({"model": model.state_dict(), "optimiser": optimiser.state_dict(), "step": step,
                    "elapsed": elapsed, "speakers": len(va.VOICES)}, str(checkpoint) + ".tmp")
        Path(str(checkpoint) + ".tmp").replace(checkpoint)

    def progress():
        return step / max_steps if max_steps else elapsed / (minutes * 60)

    started = time.time() - elapsed
    running = []
    while progress() < 1:
        for index in batches(train, rng):
            if progress() >= 1:
                break
            p = progress()
            warm = min(1.0, (step + 1) / 300)
            lr = PEAK_LR * warm * (0.05 + 0.95 * 0.5 * (1 + math.cos(math.pi * min(p, 1.0))))
            for group in optimiser.param_groups:
                group["lr"] = lr
            model.train()
            mel_loss, duration_loss = losses(model, collate(train, index))
            optimiser.zero_grad()
            (mel_loss + duration_loss).backward()
            torch.nn.utils.clip_grad_norm_(model.parameters(), 1.0)
            optimiser.step()
            step += 1
            elapsed = time.time() - started
            running.append((mel_loss.item(), duration_loss.item()))
            if step % 100 == 0:
                m, d = np.mean(running, axis=0)
                running = []
                line = f"step {step} {elapsed / 60:.1f} min lr {lr:.2e} mel {m:.4f} dur {d:.4f}"
                if heldout and step % 400 == 0:
                    model.eval()
                    with torch.no_grad():
                        scores = [losses(model, collate(heldout, list(range(i, min(i + 16, len(heldout))))))
                                  for i in range(0, len(heldout), 16)]
                    line += " | heldout mel {:.4f} dur {:.4f}".format(*np.mean([[a.item(), b.item()]
                                                                              for a, b in scores], axis=0))
                print(line, flush=True)
            if step % 200 == 0:
                save()
    save()
    print(f"done: {step} steps, {elapsed / 60:.1f} min", flush=True)


if __name__ == "__main__":
    main()
