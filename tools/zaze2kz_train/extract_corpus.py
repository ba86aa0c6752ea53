#!/usr/bin/python3
"""Kazakh sentences from the translations that the downloaded Debian packages ship.

Reads the unpacked packages under WORK/root/<package>/ (fetch_sources.sh makes them) and writes one sentence a
line, with real casing and punctuation, to WORK/sentences/<package>.txt, deduplicated within the package.
Sources: gettext catalogues (.mo), Fluent files (.ftl), Java-style .properties and DTD entities (inside the
Mozilla language packs).
"""
import re
import struct
import sys
import zipfile
from pathlib import Path

KAZAKH_LETTERS = set("әғқңөұүһіӘҒҚҢӨҰҮҺІ")
CYRILLIC = re.compile(r"[\u0400-\u04FF]")
CYRILLIC_WORD = re.compile(r"[\u0400-\u04FF]+")
LATIN = re.compile(r"[A-Za-z]")

PLACEHOLDERS = re.compile(
    r"%\d*\$?[-+ #0]*\d*(?:\.\d+)?(?:l|ll|h|z)?[sdiufgxXcpSeE@]"  # printf
    r"|%\([A-Za-z_]+\)[sd]"  # python
    r"|%[A-Za-z_]+%|%\d+|\$\w+\$|\$\(?[A-Za-z_][\w.-]*\)?|\$\{[^}]*\}|\{\{[^}]*\}\}|\{[^{}]*\}"
    r"|#\d+|&[a-zA-Z]+;|&#\d+;|<[^<>]*>"
)
MNEMONIC = re.compile(r"(?<=\w)[_~&](?=\w)|(?<![\w])[_~&](?=\w)")


def read_mo(data: bytes):
    magic = struct.unpack("<I", data[:4])[0]
    order = "<" if magic == 0x950412DE else ">"
    _, count, original_offset, translated_offset = struct.unpack(order + "4I", data[4:20])
    for i in range(count):
        length, offset = struct.unpack(order + "2I", data[translated_offset + 8 * i : translated_offset + 8 * i + 8])
        olength, _ = struct.unpack(order + "2I", data[original_offset + 8 * i : original_offset + 8 * i + 8])
        if olength == 0:
            continue  # the catalogue header
        for form in data[offset : offset + length].decode("utf-8", "replace").split("\0"):
            yield form


def read_ftl(text: str):
    value = None
    for line in text.splitlines():
        if line.startswith("#"):
            continue
        match = re.match(r"^\s*(-?[\w.-]+)\s*=\s*(.*)$", line) if not line.startswith((" ", "\t")) else None
        attribute = re.match(r"^\s+\.[\w-]+\s*=\s*(.*)$", line)
        if match or attribute:
            if value is not None:
                yield value
            value = (match.group(2) if match else attribute.group(1)).strip()
        elif line.startswith((" ", "\t")) and value is not None:
            value += " " + line.strip()
        else:
            if value is not None:
                yield value
            value = None
    if value is not None:
        yield value


def read_properties(text: str):
    for line in text.splitlines():
        line = line.strip()
        if not line or line[0] in "#!" or "=" not in line:
            continue
        value = line.split("=", 1)[1].strip()
        value = re.sub(r"\\u([0-9a-fA-F]{4})", lambda m: chr(int(m.group(1), 16)), value)
        yield value.replace("\\n", " ")


def read_dtd(text: str):
    for match in re.finditer(r'<!ENTITY\s+[\w.-]+\s+"([^"]*)"\s*>', text):
        yield match.group(1)


def strings_of(package_root: Path):
    for path in sorted(package_root.rglob("*")):
        if path.suffix == ".mo" and ("/kk/" in str(path) or "/kk_" in str(path)):
            yield from read_mo(path.read_bytes())
        elif path.suffix == ".xpi":
            with zipfile.ZipFile(path) as archive:
                for name in sorted(archive.namelist()):
                    if name.endswith((".ftl", ".properties", ".dtd")):
                        text = archive.read(name).decode("utf-8", "replace")
                        reader = {".ftl": read_ftl, ".properties": read_properties, ".dtd": read_dtd}
                        yield from reader[name[name.rfind(".") :]](text)


def clean(text: str) -> str:
    if "->" in text:  # Fluent selectors
        return ""
    text = text.replace("\\n", " ").replace("\\t", " ").replace("\u2026", "...")
    text = PLACEHOLDERS.sub(" ", text)
    text = MNEMONIC.sub("", text)
    text = re.sub(r"\s+", " ", text).strip()
    text = re.sub(r"\s+([,.;:!?)])", r"\1", text)
    text = re.sub(r"\(\s*\)", "", text).strip()
    return text


def sentences_of(text: str):
    # Long strings are split after a terminator followed by a capital.
    for part in re.split(r"(?<=[.!?])\s+(?=[\"«(]?[A-ZА-ЯЁӘҒҚҢӨҰҮҺІ])", text):
        part = part.strip(" -–—:;,")
        if part:
            yield part


def is_kazakh(sentence: str) -> bool:
    letters = [c for c in sentence if c.isalpha()]
    if not letters or not any(c in KAZAKH_LETTERS for c in sentence):
        return False
    cyrillic = sum(1 for c in letters if CYRILLIC.match(c))
    return cyrillic >= 0.85 * len(letters) and len(CYRILLIC_WORD.findall(sentence)) >= 2


def main():
    work = Path(sys.argv[1])
    out = work / "sentences"
    out.mkdir(exist_ok=True)
    for package_root in sorted((work / "root").iterdir()):
        seen = set()
        lines = []
        for raw in strings_of(package_root):
            for sentence in sentences_of(clean(raw)):
                if len(sentence) <= 300 and is_kazakh(sentence) and sentence not in seen:
                    seen.add(sentence)
                    lines.append(sentence)
        if lines:
            (out / (package_root.name + ".txt")).write_text("\n".join(lines) + "\n", encoding="utf-8")
        print(f"{package_root.name}: {len(lines)} sentences")


if __name__ == "__main__":
    main()
