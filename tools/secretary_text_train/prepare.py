#!/usr/bin/python3
"""Training text, vocabulary, spelling lexicon and editor rules for the transcript text model.

Reads the zaze2kz work folder (fetch_sources.sh and extract_corpus.py of tools/zaze2kz_train fill it): the Kazakh
sentences of the pinned Debian packages and the word lists. Writes WORK/secretary/data.json (vocabulary,
frequencies, properCase, train and dev paragraphs as words with their mark and capital labels), the editor's rules
to RULES and a punctuated held-out sample to SAMPLE.

Usage: prepare.py WORK RULES SAMPLE
"""
import collections
import json
import random
import re
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "zaze2kz_train"))
import prepare_data  # noqa: E402  (the lexicon filters of the Zaze-to-Cyrillic model)
from textmodel import MARKS, WORD  # noqa: E402

SEED = 20261218
VOCABULARY = 20000
KAZAKH = re.compile(r"^[а-яәіңғүұқөһё]+$")
TERMINAL = re.compile(r"[.!?…]\W*$")
SAMPLE_LINES = 150
# Phrase repairs: only entries written and tested here.
REPAIRS = {"алма ата": "Алматы", "нұр сұлтан": "Нұр-Сұлтан"}


def mark_of(gap):
    """The class of the mark that a gap between two words holds (the first one that counts)."""
    gap = gap.replace("...", "…")
    for c in gap:
        if c in ".…":
            return 1
        if c in ",،":
            return 2
        if c in "?؟":
            return 3
        if c in "!:;":
            return MARKS.index(c)
        if c in "—–":
            return 7
    return 7 if re.search(r"\s-\s", gap) else 0


def tokens(text):
    """(word, mark class, capital flag) for every word of a text."""
    matches = list(WORD.finditer(text))
    out = []
    for i, m in enumerate(matches):
        end = matches[i + 1].start() if i + 1 < len(matches) else len(text)
        word = m.group(0)
        out.append((word, mark_of(text[m.end():end]), word[:1].isupper()))
    return out


def name_class(train, stems, ocr, lexicon):
    """The lexicon words that are names, classed as tools/zaze2kz_train/prepare_data.py classes them: written with a
    capital away from a sentence start at least 8 times in 10 (seen twice or more), else the case of their hunspell
    stem, else the OCR list's shapes when no lower-case stem explains most of the word."""
    evidence = collections.defaultdict(collections.Counter)
    for sentence in train:
        for word, lower, mid in prepare_data.sentence_tokens(sentence):
            if mid:
                shape = "lower" if word.islower() else "upper" if word.isupper() and len(word) > 1 else "cap"
                if word[0].isupper() and not word.isupper() and not word[1:].islower():
                    shape = "other"
                evidence[lower][shape] += 1
    names = set()
    for word in lexicon:
        seen = evidence.get(word, collections.Counter())
        total = sum(seen.values())
        if total >= 2:
            if seen["upper"] / total >= 0.7 and len(word) <= 6:
                continue  # an abbreviation
            if (seen["cap"] + seen["upper"]) / total >= 0.8:
                names.add(word)
            continue
        stem = prepare_data.longest_stem(word, stems)
        if stem and stems[stem]:
            names.add(word)
        elif not (stem and len(stem) >= 0.6 * len(word)):
            shapes = ocr.get(word, set())
            if shapes and "lower" not in shapes and "cap" in shapes:
                names.add(word)
    return names


def paragraphs(sentences, rng):
    """Consecutive sentences that end with their own mark, joined in runs of one to six."""
    whole = [s for s in sentences if TERMINAL.search(s)]
    out, i = [], 0
    while i < len(whole):
        n = rng.randint(1, 6)
        out.append(" ".join(whole[i:i + n]))
        i += n
    return out


def main():
    work, rules_path, sample_path = Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3])
    r = prepare_data.roles()
    train = prepare_data.read_sentences(work, r["train"])
    train_set = set(train)
    heldout = [s for s in prepare_data.read_sentences(work, r["heldout"]) if s not in train_set]
    rng = random.Random(SEED)

    counts = collections.Counter()
    mid_forms = collections.defaultdict(collections.Counter)
    for sentence in train:
        toks = tokens(sentence)
        for i, (word, _, _) in enumerate(toks):
            lower = word.lower()
            counts[lower] += 1
            if i > 0 and toks[i - 1][1] not in (1, 3, 4):
                mid_forms[lower][word] += 1

    stems = prepare_data.hunspell_stems(work)
    ocr = prepare_data.ocr_words(work)
    lexicon = set(stems)
    for word in ocr:
        if len(word) > 1 and (counts[word] > 0 or prepare_data.starts_with_stem(word, stems)):
            lexicon.add(word)

    ranked = sorted((w for w in counts if w == w.lower()), key=lambda w: (-counts[w], w))
    vocabulary = {"<pad>": 0, "<unk>": 1}
    for word in ranked[: VOCABULARY - 2]:
        vocabulary[word] = len(vocabulary)
    frequencies = {}
    for word, c in counts.items():
        if c >= 2 or word in lexicon:
            frequencies[word] = c
    for word in lexicon:
        frequencies.setdefault(word, 1)
    frequencies = dict(sorted(frequencies.items()))

    proper = sorted(w for w in name_class(train, stems, ocr, lexicon) if KAZAKH.match(w))

    paras = paragraphs(train, rng)
    rng.shuffle(paras)
    dev_count = max(1, len(paras) // 20)
    labelled = [[[w.lower(), m, int(c)] for w, m, c in tokens(p)] for p in paras]
    data = {"vocabulary": vocabulary, "frequencies": frequencies, "properCase": sorted(proper),
            "dev": labelled[:dev_count], "train": labelled[dev_count:]}
    (work / "secretary").mkdir(exist_ok=True)
    (work / "secretary" / "data.json").write_text(json.dumps(data, ensure_ascii=False), encoding="utf-8")

    # Editor rules: marks after a word before the next one, written forms away from a sentence start.
    bigrams = collections.defaultdict(collections.Counter)
    for p in labelled:
        for (a, m, _), (b, _, _) in zip(p, p[1:]):
            bigrams[f"{a} {b}"][MARKS[m]] += 1
    casing = {}
    for word, forms in sorted(mid_forms.items()):
        total = sum(forms.values())
        if total >= 5 and any(f[:1].isupper() for f in forms):
            casing[word] = dict(sorted(forms.items()))
    rules = {
        "repairs": REPAIRS,
        "bigrams": {k: dict(sorted(v.items())) for k, v in sorted(bigrams.items()) if sum(v.values()) >= 5},
        "casing": casing,
    }
    rules_path.write_text(json.dumps(rules, ensure_ascii=False, separators=(",", ":"), sort_keys=False) + "\n",
                          encoding="utf-8")

    clean = [s for s in heldout if s[:1].isupper() and '"' not in s and "\ufffd" not in s]
    sample = paragraphs(clean, random.Random(SEED + 1))
    sample = [p for p in sample if len(p.split()) >= 8]
    sample = sorted(random.Random(SEED + 2).sample(sample, min(SAMPLE_LINES, len(sample))))
    sample_path.write_text("\n".join(sample) + "\n", encoding="utf-8")
    print(f"paragraphs {len(paras)} ({dev_count} dev), words {sum(len(p) for p in labelled)}, vocabulary "
          f"{len(vocabulary)}, frequencies {len(frequencies)}, properCase {len(proper)}, bigrams "
          f"{len(rules['bigrams'])}, casing {len(casing)}, held-out sample {len(sample)} lines")


if __name__ == "__main__":
    main()
