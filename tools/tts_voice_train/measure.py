#!/usr/bin/python3
"""Measures a built voice on the held-out sentences (packages never trained on) against espeak-ng itself.

Usage: measure.py WORK ARCHIVE ZELMORA_TOOL [--count N]

- duration error: mean absolute difference, in frames per token, between the front end's durations (at speed 1,
  rounded as the graph rounds them) and espeak-ng's own phoneme timing;
- DTW log-mel distance: symmetric dynamic time warping between the log-mel of the clip the engine speaks
  (`zelmora-tool synthesize`) and the log-mel of espeak-ng's audio; the frame cost is the mean absolute difference
  of the natural-log mel bands, the total divided by both lengths. For scale, espeak-ng against itself at another
  speaking rate (+20 %) is measured the same way;
- phoneme error rate of recogniser.py's CTC recogniser on espeak-ng's audio and on the engine's;
- the real-time factor of the engine on two threads.
Writes WORK/measure/report.json and spectrogram pictures (espeak-ng above, the engine below) as PNG files.
"""
import json
import struct
import subprocess
import sys
import wave
import zlib
from pathlib import Path

import numpy as np
import torch

here = Path(__file__).resolve().parent
sys.path.insert(0, str(here))
import voice_audio as va  # noqa: E402
from prepare_data import Espeak, align, espeak_input  # noqa: E402
from recogniser import Recogniser, decode, edit_distance, normalise, targets  # noqa: E402
from voice_model import FrontEnd, MAX_LOG_DURATION  # noqa: E402


def read_wav(path):
    with wave.open(str(path)) as w:
        return np.frombuffer(w.readframes(w.getnframes()), np.int16).astype(np.float32) / 32768.0


def dtw(a, b):
    cost = np.abs(a[:, None, :] - b[None, :, :]).mean(-1)
    n, m = cost.shape
    d = np.full((n + 1, m + 1), np.inf)
    d[0, 0] = 0
    for i in range(1, n + 1):
        row, prev, c = d[i], d[i - 1], cost[i - 1]
        for j in range(1, m + 1):
            row[j] = min(prev[j] + c[j - 1], row[j - 1] + c[j - 1], prev[j - 1] + 2 * c[j - 1])
    return d[n, m] / (n + m)


def png(path, image):
    """A greyscale PNG of a [height, width] array in 0..1, high values dark."""
    pixels = (255 * (1 - np.clip(image, 0, 1))).astype(np.uint8)
    raw = b"".join(b"\0" + row.tobytes() for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", pixels.shape[1], pixels.shape[0], 8, 0, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                     + chunk(b"IEND", b""))


def picture(path, reference, ours):
    lo, hi = np.log(va.FLOOR) + 4, max(reference.max(), ours.max())
    width = max(len(reference), len(ours))

    def scaled(mel):
        image = np.zeros((va.MELS, width))
        image[:, :len(mel)] = ((mel - lo) / (hi - lo)).T[::-1]
        return np.repeat(np.repeat(image, 2, axis=0), 2, axis=1)

    gap = np.zeros((6, 2 * width))
    png(path, np.vstack([scaled(reference), gap, scaled(ours)]))


def main():
    work, archive, tool = Path(sys.argv[1]), sys.argv[2], sys.argv[3]
    count = int(sys.argv[sys.argv.index("--count") + 1]) if "--count" in sys.argv else 40
    out = work / "measure"
    out.mkdir(exist_ok=True)
    torch.set_num_threads(1)
    stats = json.loads((work / "data/stats.json").read_text())
    data = np.load(work / "data/heldout.npz", allow_pickle=True)
    state = torch.load(work / "checkpoint.pt")
    model = FrontEnd(state["speakers"])
    model.load_state_dict(state["model"])
    model.eval()
    recogniser = Recogniser()
    recogniser.load_state_dict(torch.load(work / "recogniser.pt"))
    recogniser.eval()

    report = {"archive": archive, "steps": state["step"]}
    duration_errors, distances, calibration, per_ref, per_ours, audio_s, work_s = [], [], [], [], [], 0.0, 0.0
    for speaker, voice in enumerate(va.VOICES):
        rows = [i for i in range(len(data["speaker"])) if int(data["speaker"][i]) == speaker][:count]
        lines = "".join(" ".join(map(str, data["tokens"][i])) + "\t" + " ".join(map(str, data["stress"][i])) + "\n"
                        for i in rows)
        folder = out / f"voice{speaker}"
        result = subprocess.run([tool, "synthesize", "--archive", archive, "--voice", str(speaker), "--threads",
                                 "2", str(folder)], input=lines.encode(), capture_output=True, check=True)
        timing = result.stdout.decode().strip().splitlines()[-1].split("\t")
        audio_s += float(timing[1])
        work_s += float(timing[2])
        faster = Espeak(voice)
        faster.set_rate(210)  # espeak-ng's default is 175 words a minute
        for k, i in enumerate(rows):
            tokens = torch.tensor([data["tokens"][i].astype(np.int64)])
            stress = torch.tensor([data["stress"][i].astype(np.int64)])
            truth = data["durations"][i].astype(np.int64)
            with torch.no_grad():
                _, log_d = model.encode(tokens, stress, torch.tensor([speaker]), torch.ones(1, tokens.shape[1], 1))
            ends = np.round(np.cumsum(np.exp(np.clip(log_d[0].numpy(), 0, MAX_LOG_DURATION)) - 1))
            ends = np.maximum(ends, max(ends[0], 1))
            predicted = np.diff(np.concatenate([[0], ends]))
            duration_errors += list(np.abs(predicted - truth))
            reference = data["mel"][i].astype(np.float32)
            ours = va.log_mel(read_wav(folder / f"{k + 1}.wav"))
            distances.append(dtw(reference, ours))
            text, _ = espeak_input(list(data["tokens"][i]), list(data["stress"][i]))
            other, _ = faster.speak(text)
            calibration.append(dtw(reference, va.log_mel(other)))
            want = targets(data["tokens"][i])
            with torch.no_grad():
                for mel, sink in ((reference, per_ref), (ours, per_ours)):
                    heard = decode(recogniser(torch.from_numpy(normalise(mel, stats))[None])[0])
                    sink.append((edit_distance(want, heard), len(want)))
            if k < 2:
                picture(out / f"spectrogram_voice{speaker}_{k + 1}.png", reference, ours)
    rate = lambda pairs: 100.0 * sum(e for e, _ in pairs) / sum(n for _, n in pairs)  # noqa: E731
    report.update({
        "sentences": len(distances),
        "durationErrorFramesPerToken": float(np.mean(duration_errors)),
        "dtwLogMelDistance": float(np.mean(distances)),
        "dtwEspeakAtAnotherRate": float(np.mean(calibration)),
        "phonemeErrorRateEspeak": rate(per_ref),
        "phonemeErrorRateVoice": rate(per_ours),
        "realTimeFactorTwoThreads": audio_s / work_s,
    })
    (out / "report.json").write_text(json.dumps(report, indent=2) + "\n")
    print(json.dumps(report, indent=2))


if __name__ == "__main__":
    main()
