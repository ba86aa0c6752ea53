#!/usr/bin/python3
"""Training text, held-out text and lexicon for the Zaze-to-Cyrillic model.

Reads WORK/sentences/<package>.txt (extract_corpus.py), the hunspell stems and the OCR word list, converts every
sentence and every lexicon word to Zaze with the project's own rules (zelmora-tool to-zaze) and writes into WORK:
  train.jsonl       {"z": Zaze sentence, "w": [[start, length, Cyrillic word], ...]} per training sentence
  lexicon.json      words with casing and frequency classes, their Zaze spellings, bigrams, capitalisation pairs
and into the committed folder heldout/:
  sentences.txt     held-out sentences (whole packages kept out of training)
  words.txt         held-out words, removed from the lexicon and from the training text

Usage: prepare_data.py WORK ZELMORA_TOOL
"""
import collections
import json
import math
import random
import re
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
LOWER = "аәбвгғдеёжзийкқлмнңоөпрстуұүфхһцчшщъыіьэюя"
UPPER = LOWER.upper()
LETTERS = set(LOWER + UPPER)
CYRILLIC_WORD = re.compile(f"[{LOWER}{UPPER}]+")
CYRILLIC_RUN = re.compile(r"[\u0400-\u04FF]+")
ZAZE_LETTERS = (
    "\u0621\u0627\u0628\u062A\u062C\u062D\u062F\u0631\u0632\u0633\u0634\u0639\u063A"
    "\u0641\u0642\u0643\u0644\u0645\u0646\u0647\u0648\u0649\u064A\u0675\u0676\u0677\u0678"
    "\u067E\u0686\u06A9\u06AD\u06AF\u06BE\u06C6\u06C7\u06CB\u06D5"
)
ZAZE_WORD = re.compile(f"[{ZAZE_LETTERS}]+")
LATIN_TO_CYRILLIC = str.maketrans("AaEeIiOoPpCcXxHKMTBy", "АаЕеІіОоРрСсХхНКМТВу")

HELDOUT_WORDS = 400
RANDOM_SEED = 20261216


def roles():
    result = collections.defaultdict(list)
    for line in (HERE / "sources.txt").read_text().splitlines():
        if line.strip() and not line.startswith("#"):
            pinned, _, role = line.split()
            result[role].append(pinned.split("=")[0])
    return result


def read_sentences(work, packages):
    seen, out = set(), []
    for package in packages:
        path = work / "sentences" / f"{package}.txt"
        if path.exists():
            for line in path.read_text(encoding="utf-8").splitlines():
                if line and line not in seen:
                    seen.add(line)
                    out.append(line)
    return out


def to_zaze(tool, lines):
    text = "\n".join(lines) + "\n"
    result = subprocess.run([tool, "to-zaze"], input=text.encode(), capture_output=True, check=True)
    out = result.stdout.decode("utf-8").split("\n")
    out = out[: len(lines)]
    if len(out) != len(lines):
        raise SystemExit("to-zaze gave a different number of lines")
    return out


def hunspell_stems(work):
    dic = next((work / "root" / "hunspell-kk").rglob("kk_KZ.dic"))
    lines = dic.read_text(encoding="utf-8").lstrip("\ufeff").splitlines()[1:]
    stems = {}
    for line in lines:
        word = line.split("/")[0].split()[0].translate(LATIN_TO_CYRILLIC) if line.strip() else ""
        if word and all(c in LETTERS for c in word):
            stems.setdefault(word.lower(), word[:1].isupper())
    return stems


def ocr_words(work):
    shapes = collections.defaultdict(set)
    for word in (work / "tess" / "words.txt").read_text(encoding="utf-8").split():
        if not all(c in LETTERS for c in word):
            continue
        if word.islower():
            shape = "lower"
        elif word.isupper():
            shape = "upper" if len(word) > 1 else "cap"
        elif word[0].isupper() and word[1:].islower():
            shape = "cap"
        else:
            continue  # mixed case inside a word: OCR noise
        shapes[word.lower()].add(shape)
    return shapes


def longest_stem(word, stems):
    """The longest stem of three letters or more that the word begins with (the word itself when it is one)."""
    if word in stems:
        return word
    for end in range(len(word) - 1, 2, -1):
        if word[:end] in stems:
            return word[:end]
    return None


def starts_with_stem(word, stems):
    return longest_stem(word, stems) is not None


def sentence_tokens(sentence):
    """(word, lowercase, mid-sentence flag) for every Cyrillic word of a sentence."""
    out = []
    for match in CYRILLIC_WORD.finditer(sentence):
        before = sentence[: match.start()].rstrip(" \"«(-–—'")
        mid = bool(before) and before[-1] not in ".!?:"
        out.append((match.group(0), match.group(0).lower(), mid))
    return out


def main():
    work, tool = Path(sys.argv[1]), sys.argv[2]
    heldout_dir = HERE / "heldout"
    heldout_dir.mkdir(exist_ok=True)
    r = roles()
    train = read_sentences(work, r["train"])
    train_set = set(train)
    heldout = [s for s in read_sentences(work, r["heldout"]) if s not in train_set]

    # Counts and casing evidence from the training text only.
    counts = collections.Counter()
    case_evidence = collections.defaultdict(collections.Counter)
    for sentence in train:
        for word, lower, mid in sentence_tokens(sentence):
            counts[lower] += 1
            if mid:
                shape = "lower" if word.islower() else "upper" if word.isupper() and len(word) > 1 else "cap"
                if word[0].isupper() and not word.isupper() and not word[1:].islower():
                    shape = "other"
                case_evidence[lower][shape] += 1

    # Lexicon words: hunspell stems and the OCR forms that start with a known stem or occur in the text.
    stems = hunspell_stems(work)
    ocr = ocr_words(work)
    lexicon = set(stems)
    for word, shapes in ocr.items():
        if len(word) > 1 and (counts[word] > 0 or starts_with_stem(word, stems)):
            lexicon.add(word)
    lexicon = {w for w in lexicon if len(w.encode()) <= 255}

    # Held-out words: lexicon words seen a few times in training and never in the held-out sentences.
    heldout_tokens = {lower for s in heldout for _, lower, _ in sentence_tokens(s)}
    pool = sorted(w for w in lexicon if 1 <= counts[w] <= 3 and len(w) >= 5 and w not in heldout_tokens)
    rng = random.Random(RANDOM_SEED)
    heldout_words = sorted(rng.sample(pool, min(HELDOUT_WORDS, len(pool))))
    heldout_word_set = set(heldout_words)
    lexicon -= heldout_word_set
    train = [s for s in train if not any(lower in heldout_word_set for _, lower, _ in sentence_tokens(s))]
    (heldout_dir / "sentences.txt").write_text("\n".join(heldout) + "\n", encoding="utf-8")
    (heldout_dir / "words.txt").write_text("\n".join(heldout_words) + "\n", encoding="utf-8")

    # Counts again without the sentences that held the held-out words.
    counts = collections.Counter()
    pair_counts = collections.Counter()
    for sentence in train:
        tokens = sentence_tokens(sentence)
        for i, (_, lower, _) in enumerate(tokens):
            counts[lower] += 1
            if i > 0:
                pair_counts[(tokens[i - 1][1], lower)] += 1

    words = sorted(lexicon)
    casing = {}
    for word in words:
        evidence = case_evidence.get(word, collections.Counter())
        seen = sum(evidence.values())
        shapes = ocr.get(word, set())
        if seen >= 2:
            upper, cap, lower = evidence["upper"] / seen, evidence["cap"] / seen, evidence["lower"] / seen
            if upper >= 0.7 and len(word) <= 6:
                casing[word] = 2
            elif cap + upper >= 0.8:
                casing[word] = 1
            elif cap + upper >= 0.25:
                casing[word] = 3
            else:
                casing[word] = 0
        else:
            # Without evidence from the text: the case of the word's stem, else the OCR list's shapes when no
            # lowercase stem explains most of the word (an inflected common word may appear capitalised only).
            stem = longest_stem(word, stems)
            if stem and stems[stem]:
                casing[word] = 1
            elif stem and len(stem) >= 0.6 * len(word):
                casing[word] = 0
            else:
                casing[word] = 1 if shapes and "lower" not in shapes and "cap" in shapes else 0

    # Frequency classes on a log scale; the most frequent few hundred words reach 195 and more.
    ranked = sorted((c for w, c in counts.items() if w in lexicon), reverse=True)
    anchor = ranked[min(300, len(ranked) - 1)] if ranked else 1
    base = 40
    scale = (195 - base) / math.log1p(anchor)
    frequency = {}
    for word in words:
        c = counts.get(word, 0)
        frequency[word] = min(255, base + round(scale * math.log1p(c))) if c else (30 if word in stems else 24)

    bigrams = []
    for (a, b), c in sorted(pair_counts.items()):
        if c >= 2 and a in lexicon and b in lexicon:
            bigrams.append([a, b, min(255, round(20 * math.log1p(c)))])

    # Capitalisation contexts of words that are names only sometimes.
    after, before = collections.Counter(), collections.Counter()
    after_total, before_total = collections.Counter(), collections.Counter()
    for sentence in train:
        tokens = sentence_tokens(sentence)
        for i, (word, lower, mid) in enumerate(tokens):
            if casing.get(lower) != 3 or not mid:
                continue
            capital = word[0].isupper()
            if i > 0 and tokens[i - 1][1] in lexicon:
                after_total[(tokens[i - 1][1], lower)] += 1
                after[(tokens[i - 1][1], lower)] += capital
            if i + 1 < len(tokens) and tokens[i + 1][1] in lexicon:
                before_total[(lower, tokens[i + 1][1])] += 1
                before[(lower, tokens[i + 1][1])] += capital
    capitalise_after = [list(k) for k, n in sorted(after_total.items()) if after[k] / n >= 0.6]
    capitalise_before = [list(k) for k, n in sorted(before_total.items()) if before[k] / n >= 0.6]

    # Zaze side: every lexicon word and every sentence through the project's own rules.
    word_zaze = to_zaze(tool, words)
    zaze_forms = {w: {z} for w, z in zip(words, word_zaze) if ZAZE_WORD.fullmatch(z)}
    train_zaze = to_zaze(tool, train)
    records, skipped = [], 0
    for sentence, zaze in zip(train, train_zaze):
        cyrillic = CYRILLIC_RUN.findall(sentence)
        spans = list(ZAZE_WORD.finditer(zaze))
        if len(cyrillic) != len(spans):
            skipped += 1
            continue
        entries = []
        for cyr, span in zip(cyrillic, spans):
            if all(c in LETTERS for c in cyr):
                entries.append([span.start(), span.end() - span.start(), cyr])
                if cyr.lower() in zaze_forms:
                    zaze_forms[cyr.lower()].add(span.group(0))
        if entries:
            records.append({"z": zaze, "w": entries})
    with open(work / "train.jsonl", "w", encoding="utf-8") as out:
        for record in records:
            out.write(json.dumps(record, ensure_ascii=False) + "\n")

    lexicon_json = {
        "words": [
            {"text": w, "casing": casing[w], "frequency": frequency[w], "zaze": sorted(zaze_forms.get(w, ()))}
            for w in words
        ],
        "bigrams": bigrams,
        "capitaliseAfter": capitalise_after,
        "capitaliseBefore": capitalise_before,
    }
    (work / "lexicon.json").write_text(json.dumps(lexicon_json, ensure_ascii=False), encoding="utf-8")
    print(
        f"train sentences {len(train)} ({len(records)} aligned, {skipped} skipped), held-out sentences "
        f"{len(heldout)}, held-out words {len(heldout_words)}, lexicon {len(words)} words "
        f"(casing {collections.Counter(casing.values())}), bigrams {len(bigrams)}, "
        f"capitalise-after {len(capitalise_after)}, capitalise-before {len(capitalise_before)}"
    )


if __name__ == "__main__":
    main()
