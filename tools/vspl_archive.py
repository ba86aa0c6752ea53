#!/usr/bin/python3
"""Writes model archives ("VSPLENC1") for tests and fixtures: tiny speech archives from tiny ONNX graphs.

As a module:
    from vspl_archive import build_archive, write_archive
    write_archive("tts.vspl", "zelmora-tts-v1", [("tts_config.json", config_bytes), ("tts_frontend.onnx", model)])

From the command line:
    vspl_archive.py OUT.vspl RUNTIME_ID NAME=FILE [NAME=FILE ...] [--header KEY=JSON ...]

Layout: 8-byte magic, format version 1 and header length as unsigned 32-bit little-endian numbers, the JSON header,
then the entries' bytes in order. A "vospel-asr-v1" header gets the recogniser's keys with plausible values unless
header_extra overrides them. Returns or writes the bytes; prints nothing.
"""
import hashlib
import json
import os
import struct
import sys

MAGIC = b"VSPLENC1"

RECOGNITION_DEFAULTS = {
    "sampleRate": 16000,
    "windowSamples": 160000,
    "pelBlankId": 1024,
    "vosBlankId": 0,
    "tdtDurations": [0, 1, 2, 3, 4],
    "vosTimeScale": 1.0,
}


def build_archive(runtime_id, entries, header_extra=None, model_name="test-model", version="1.0.0",
                  source_fingerprint="fixture"):
    """entries: list of (name, bytes). Answers the archive's bytes."""
    header = {
        "schemaVersion": 1,
        "runtimeId": runtime_id,
        "modelName": model_name,
        "version": version,
        "sourceFingerprint": source_fingerprint,
    }
    if runtime_id == "vospel-asr-v1":
        header.update(RECOGNITION_DEFAULTS)
    header.update(header_extra or {})
    # Offsets depend on the header's length, which depends on the offsets' digits: lay out until stable.
    data_start = 16
    for _ in range(16):
        offset = data_start
        records = []
        for name, data in entries:
            records.append({"name": name, "offset": offset, "plainLength": len(data),
                            "plainSha256": hashlib.sha256(data).hexdigest()})
            offset += len(data)
        header["entries"] = records
        text = json.dumps(header, ensure_ascii=False, separators=(",", ":")).encode("utf-8")
        if 16 + len(text) == data_start:
            break
        data_start = 16 + len(text)
    else:
        raise RuntimeError("archive layout does not settle")
    return MAGIC + struct.pack("<II", 1, len(text)) + text + b"".join(data for _, data in entries)


def write_archive(path, runtime_id, entries, **kwargs):
    data = build_archive(runtime_id, entries, **kwargs)
    with open(path + ".tmp", "wb") as out:
        out.write(data)
    os.replace(path + ".tmp", path)


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    out, runtime_id = argv[1], argv[2]
    entries, extra = [], {}
    args = iter(argv[3:])
    for arg in args:
        if arg == "--header":
            key, value = next(args).split("=", 1)
            extra[key] = json.loads(value)
            continue
        name, file = arg.split("=", 1)
        with open(file, "rb") as data:
            entries.append((name, data.read()))
    write_archive(out, runtime_id, entries, header_extra=extra)


if __name__ == "__main__":
    main(sys.argv)
