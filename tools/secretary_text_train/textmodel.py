"""The transcript text model's file and network in numpy: word features, the forward pass of one window with the
app's rounding (single-precision stages, double-precision sums), and the writer of the gzip-compressed file.

Used by train.py to export and check the shipped model and by export_reference.py to write the test reference.
"""
import gzip
import io
import json
import re
import struct

import numpy as np

MAGIC = b"ZMKZTXT1"
ARCHITECTURE = "kazakh-word-tcn-v1"
DIMENSION, WORD_DIM, AFFIX_DIM, BUCKETS = 48, 32, 16, 2048
DILATIONS = [1, 2, 4, 8]
MARKS = ["", ".", ",", "?", "!", ":", ";", "—"]
UNKNOWN = 1
WINDOW, CONTEXT = 64, 16
WORD = re.compile(r"[^\W_]+(?:[-’'][^\W_]+)*")


def shapes(rows):
    out = {"word.weight": (rows, WORD_DIM), "affix.weight": (BUCKETS, AFFIX_DIM),
           "input.weight": (DIMENSION, WORD_DIM + 2 * AFFIX_DIM), "input.bias": (DIMENSION,)}
    for layer in range(len(DILATIONS)):
        out[f"convs.{layer}.weight"] = (DIMENSION, DIMENSION, 3)
        out[f"convs.{layer}.bias"] = (DIMENSION,)
        out[f"norms.{layer}.weight"] = (DIMENSION,)
        out[f"norms.{layer}.bias"] = (DIMENSION,)
    for head, size in (("punctuation", 8), ("casing", 2), ("context", WORD_DIM)):
        out[f"{head}.weight"] = (size, DIMENSION)
        out[f"{head}.bias"] = (size,)
    return out


def bucket(text):
    h = 0
    for c in text:
        h = (h * 31 + ord(c)) % (1 << 31)
    return h % BUCKETS


def features(word, vocabulary):
    return [vocabulary.get(word, UNKNOWN)] + [bucket(word[:k]) for k in (1, 2, 3)] + [
        bucket(word[-k:]) for k in (1, 2, 3)]


def infer(tensors, rows):
    """rows: the features of one window -> (punctuation [m, 8], casing [m, 2], context [m, 32]) in float64."""
    f32, f64 = np.float32, np.float64
    t = {k: np.asarray(v, dtype=f32) for k, v in tensors.items()}
    ids = np.array([r[0] for r in rows])
    affix = t["affix.weight"].astype(f64)
    pre = (affix[[r[1] for r in rows]] + affix[[r[2] for r in rows]] + affix[[r[3] for r in rows]]) / 3
    suf = (affix[[r[4] for r in rows]] + affix[[r[5] for r in rows]] + affix[[r[6] for r in rows]]) / 3
    inputs = np.concatenate([t["word.weight"][ids], pre.astype(f32), suf.astype(f32)], axis=1)
    x = np.maximum(0, t["input.bias"].astype(f64) + inputs.astype(f64) @ t["input.weight"].astype(f64).T).astype(f32)
    m = len(rows)
    for layer, d in enumerate(DILATIONS):
        w = t[f"convs.{layer}.weight"].astype(f64)
        y = x.astype(f64) + t[f"convs.{layer}.bias"].astype(f64)
        for tap in range(3):
            shift = (tap - 1) * d
            src = np.zeros((m, DIMENSION))
            lo, hi = max(0, -shift), min(m, m - shift)
            if lo < hi:
                src[lo:hi] = x[lo + shift:hi + shift]
            y = y + src @ w[:, :, tap].T
        y = y.astype(f32).astype(f64)
        mu = y.mean(axis=1, keepdims=True)
        var = ((y - mu) ** 2).mean(axis=1, keepdims=True)
        r = 1 / np.sqrt(var + 1e-5)
        x = np.maximum(0, ((y - mu) * r) * t[f"norms.{layer}.weight"].astype(f64)
                       + t[f"norms.{layer}.bias"].astype(f64)).astype(f32)

    def head(name):
        return t[f"{name}.bias"].astype(f64) + x.astype(f64) @ t[f"{name}.weight"].astype(f64).T

    return head("punctuation"), head("casing"), head("context")


def predict(tensors, vocabulary, words):
    out = [[], [], []]
    for i in range(0, len(words), WINDOW):
        lo, hi = max(0, i - CONTEXT), min(len(words), i + WINDOW + CONTEXT)
        parts = infer(tensors, [features(w, vocabulary) for w in words[lo:hi]])
        keep = slice(i - lo, min(i + WINDOW, len(words)) - lo)
        for k in range(3):
            out[k].append(parts[k][keep])
    return [np.concatenate(p) for p in out]


def model_bytes(header, tensors):
    """The uncompressed file: the tensors in the order given, each right after the last."""
    header = dict(header)
    entries, blobs, offset = [], [], 0
    for name, values in tensors.items():
        blob = np.ascontiguousarray(values, dtype="<f4").tobytes()
        entries.append({"name": name, "offset": offset, "length": len(blob)})
        blobs.append(blob)
        offset += len(blob)
    header["tensors"] = entries
    text = json.dumps(header, ensure_ascii=False, separators=(",", ":")).encode()
    padding = (-(12 + len(text))) % 4
    return MAGIC + struct.pack("<I", len(text)) + text + b"\0" * padding + b"".join(blobs)


def gzip_bytes(data):
    buffer = io.BytesIO()
    with gzip.GzipFile(filename="", fileobj=buffer, mode="wb", compresslevel=9, mtime=0) as out:
        out.write(data)
    return buffer.getvalue()
