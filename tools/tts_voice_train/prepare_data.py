#!/usr/bin/python3
"""Text -> the project's phonemes -> espeak-ng audio with exact phoneme alignment -> log-mels.

Usage: prepare_data.py WORK ZELMORA_TOOL [--limit N]

Reads WORK/sentences/<package>.txt (extract_corpus.py of the Zaze trainer writes them) and the UDHR seed book,
phonemizes every sentence with `zelmora-tool phonemize` and keeps those that stay one chunk. Each kept sentence is
spoken by espeak-ng's Kazakh voice from the very phonemes the app produces (one [[...]] block per word, the
punctuation as text between them, so clauses and questions keep espeak-ng's own pauses and intonation); its
phoneme events give every token's frame count exactly. Writes WORK/data/<split>.npz: tokens, stress, speaker,
durations and normalised log-mels (22,050 Hz, hop 256, 80 mels), and WORK/data/stats.json.
"""
import ctypes
import json
import multiprocessing
import subprocess
import sys
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent))
import voice_audio as va  # noqa: E402

SENTINEL = "зелмораайырғыш"
MAX_TOKENS = 200
PER_SPEAKER_TRAIN = 4000
PER_SPEAKER_HELDOUT = 120

# The project's symbol ids -> espeak-ng's Kazakh phoneme mnemonics.
VOWELS = {85: "A", 44: "A", 52: "A", 53: "A", 51: "&", 50: "e", 54: "o", 83: "8", 56: "U", 82: "u#", 84: "@",
          43: "@", 47: "I", 48: "i", 49: "i", 57: "u"}
BACK = {85, 44, 52, 53, 54, 56, 84}
CONSONANTS = {17: "p", 18: "b", 19: "t", 20: "d", 21: "k", 22: "g", 23: "f", 24: "v", 27: "s", 28: "z", 29: "S",
              30: "Z", 31: "h", 32: "m", 33: "n", 34: "N", 35: "l", 37: "j", 38: "w", 39: "tS", 40: "dZ", 41: "r",
              76: "q", 77: "G", 78: "x", 79: "r", 80: "ts", 81: "S"}
PUNCTUATION = {5: ",", 6: ".", 7: "?", 8: "!", 9: ";", 10: ":", 15: ",", 16: "."}
QUIET = {0, 1, 2, 3, 11, 12, 13, 14}  # pad, bos, eos, word space, quotes, brackets: no sound of their own


def read_sentences(work, root, role):
    packages = []
    for line in (Path(__file__).resolve().parent / "sources.txt").read_text().splitlines():
        if line and not line.startswith("#") and line.split()[2] == role:
            packages.append(line.split()[0].split("=")[0])
    out = []
    for package in packages:
        path = work / "sentences" / f"{package}.txt"
        if path.exists():
            out += path.read_text(encoding="utf-8").splitlines()
    if role == "train":  # the UDHR text of the offline seed book
        seed = root / "assets/offline/books/zelmora-udhr-kk/segments/book_segments.json"
        for segment in json.loads(seed.read_text(encoding="utf-8")):
            for sentence in segment.get("text", "").replace("! ", "!\n").replace(". ", ".\n").splitlines():
                out.append(sentence)
    seen, kept = set(), []
    for s in out:
        s = " ".join(s.split())
        if 12 <= len(s) <= 160 and len(s.split()) >= 2 and not any("a" <= c.lower() <= "z" for c in s) \
                and s not in seen:
            seen.add(s)
            kept.append(s)
    return kept


def phonemize(tool, sentences):
    text = "".join(f"{s}\n{SENTINEL}\n" for s in sentences)
    out = subprocess.run([tool, "phonemize"], input=text.encode("utf-8"), capture_output=True, check=True)
    groups, current = [], []
    for line in out.stdout.decode("utf-8").split("\n")[:-1]:
        fields = line.split("\t")
        if len(fields) == 3 and fields[2].replace("*", "").replace(" ", "") == sentinel_symbols[0]:
            groups.append(current)
            current = []
        else:
            current.append(fields)
    result = []
    for sentence, group in zip(sentences, groups):
        if len(group) == 1 and len(group[0]) == 3:
            tokens = [int(v) for v in group[0][0].split()]
            stress = [int(v) for v in group[0][1].split()]
            if len(tokens) <= MAX_TOKENS:
                result.append((sentence, tokens, stress))
    return result


sentinel_symbols = [""]


def espeak_input(tokens, stress):
    """The espeak-ng text for a token list, and per token the phoneme names its events must show."""
    parts, word, expected = [], [], []
    words_vowels = []
    # The vowel class of each word decides a clear or a dark l.
    back_word = []
    current_back = None
    for t in tokens:
        if t in VOWELS and current_back is None:
            current_back = t in BACK
        if t in QUIET or t in PUNCTUATION:
            back_word.append(current_back)
            current_back = None
    back_word.append(current_back)
    w = 0
    for i, t in enumerate(tokens):
        if t in VOWELS:
            word.append(("'" if stress[i] else "") + VOWELS[t])
            expected.append([VOWELS[t]])
        elif t in CONSONANTS:
            name = CONSONANTS[t]
            if t == 35 and back_word[w]:
                name = "L"
            word.append(name)
            expected.append(list(name) if name == "ts" else [name])
        elif t in QUIET or t in PUNCTUATION:
            if word:
                parts.append("[[" + "".join(word) + "]]")
                word = []
            if t in PUNCTUATION:
                parts.append(PUNCTUATION[t])
            parts.append(" ")
            expected.append([])
            w += 1
        else:
            return None, None
    if word:
        parts.append("[[" + "".join(word) + "]]")
    return "".join(parts).strip(), expected


class Espeak:
    def __init__(self, voice):
        self.lib = ctypes.CDLL("libespeak-ng.so.1")

        class Event(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("unique_identifier", ctypes.c_uint),
                        ("text_position", ctypes.c_int), ("length", ctypes.c_int),
                        ("audio_position", ctypes.c_int), ("sample", ctypes.c_int),
                        ("user_data", ctypes.c_void_p), ("id", ctypes.c_char * 8)]

        callback_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(ctypes.c_short), ctypes.c_int,
                                         ctypes.POINTER(Event))
        self.audio, self.events = [], []

        def callback(wav, count, events):
            if wav and count > 0:
                self.audio.append(np.ctypeslib.as_array(wav, (count,)).copy())
            i = 0
            while events[i].type != 0:
                if events[i].type == 7:  # a phoneme
                    self.events.append((events[i].sample, events[i].id.decode("latin-1")))
                i += 1
            return 0

        self.callback = callback_type(callback)
        rate = self.lib.espeak_Initialize(2, 0, None, 1)  # synchronous, with phoneme events
        assert rate == va.SAMPLE_RATE, rate
        self.lib.espeak_SetSynthCallback(self.callback)
        if self.lib.espeak_SetVoiceByName(voice.encode()) != 0:
            raise RuntimeError(f"no espeak-ng voice {voice}")

    def set_rate(self, words_per_minute):
        self.lib.espeak_SetParameter(1, words_per_minute, 0)

    def speak(self, text):
        self.audio, self.events = [], []
        data = text.encode("utf-8")
        self.lib.espeak_Synth(data, len(data) + 1, 0, 0, 0, 0x101, None, None)  # UTF-8, [[phonemes]]
        self.lib.espeak_Synchronize()
        audio = np.concatenate(self.audio) if self.audio else np.zeros(0, np.int16)
        return audio.astype(np.float32) / 32768.0, list(self.events)


def same(name):
    """espeak-ng picks a clear or a dark l by its own rules."""
    return "l" if name == "L" else name


def align(tokens, expected, events, samples):
    """Frame counts per token from the phoneme events, or None when they do not match the tokens."""
    events = [e for e in events if not e[1].startswith("(")]  # language switches
    starts = [None] * len(tokens)
    k = 0
    for i, names in enumerate(expected):
        if not names:
            continue
        while k < len(events) and events[k][1].startswith("_"):
            k += 1
        if k + len(names) > len(events) or [same(e[1]) for e in events[k:k + len(names)]] != [same(n) for n in names]:
            return None
        starts[i] = events[k][0]
        k += len(names)
    # A quiet token starts where the previous sounding one ends: at the next pause event after it, if any.
    bounds = []
    end_of_sound = [e[0] for e in events]
    last = 0
    for i, t in enumerate(tokens):
        if starts[i] is not None:
            last = starts[i]
            bounds.append(last)
            continue
        if i == 0:
            bounds.append(0)
            continue
        nxt = next((starts[j] for j in range(i + 1, len(tokens)) if starts[j] is not None), samples)
        pause = next((s for s, name in events if name.startswith("_") and last < s <= nxt), None)
        bounds.append(pause if pause is not None else nxt)
    bounds.append(samples)
    frames = [int(round(b / va.HOP)) for b in bounds]
    frames[0] = 0
    frames[-1] = samples // va.HOP
    durations = np.diff(np.maximum.accumulate(np.array(frames)))
    return durations


def render(job):
    voice, speaker, items = job
    engine = Espeak(voice)
    out = []
    for sentence, tokens, stress in items:
        text, expected = espeak_input(tokens, stress)
        if text is None:
            continue
        audio, events = engine.speak(text)
        audio = audio[: len(audio) - len(audio) % va.HOP]
        if len(audio) < 8 * va.HOP:
            continue
        durations = align(tokens, expected, events, len(audio))
        if durations is None:
            continue
        mel = va.log_mel(audio)
        assert mel.shape[0] == durations.sum(), (mel.shape, durations.sum())
        out.append((np.array(tokens, np.int16), np.array(stress, np.int8), speaker, durations.astype(np.int16),
                    mel.astype(np.float16), sentence))
    return out


def save(path, rows, stats=None):
    np.savez(path, tokens=np.array([r[0] for r in rows], dtype=object),
             stress=np.array([r[1] for r in rows], dtype=object), speaker=np.array([r[2] for r in rows]),
             durations=np.array([r[3] for r in rows], dtype=object), mel=np.array([r[4] for r in rows], dtype=object),
             text=np.array([r[5] for r in rows]))


def main():
    work, tool = Path(sys.argv[1]), sys.argv[2]
    limit = int(sys.argv[sys.argv.index("--limit") + 1]) if "--limit" in sys.argv else None
    root = Path(__file__).resolve().parents[2]
    sentinel = subprocess.run([tool, "phonemize"], input=(SENTINEL + "\n").encode(), capture_output=True,
                              check=True).stdout.decode().split("\t")
    sentinel_symbols[0] = sentinel[2].strip().replace("*", "").replace(" ", "")
    out = work / "data"
    out.mkdir(parents=True, exist_ok=True)
    rng = np.random.default_rng(7)
    for split, role, count in (("train", "train", PER_SPEAKER_TRAIN), ("heldout", "heldout", PER_SPEAKER_HELDOUT)):
        sentences = read_sentences(work, root, role)
        rng.shuffle(sentences)
        n = min(len(sentences), limit or count * 2)
        phonemized = phonemize(tool, sentences[: int(n * 1.3) + 20])
        jobs = []
        for speaker, voice in enumerate(va.VOICES):
            # Both speakers read the same sentences.
            mine = phonemized[: (limit or count)]
            for part in range(4):
                jobs.append((voice, speaker, mine[part::4]))
        with multiprocessing.Pool(4) as pool:
            rows = [r for chunk in pool.map(render, jobs) for r in chunk]
        print(f"{split}: {len(sentences)} sentences, {len(phonemized)} phonemized, {len(rows)} rendered",
              flush=True)
        if split == "train":
            mels = np.concatenate([r[4].astype(np.float32) for r in rows])
            stats = {"mean": float(mels.mean()), "std": float(mels.std())}
            (out / "stats.json").write_text(json.dumps(stats))
        save(out / f"{split}.npz", rows)


if __name__ == "__main__":
    main()
