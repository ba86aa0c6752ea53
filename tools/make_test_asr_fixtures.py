#!/usr/bin/python3
"""Writes the speech recogniser's fixtures: tiny recognition models, a recognition archive and test audio.

Usage: make_test_asr_fixtures.py OUTPUT_DIR [--bench]

OUTPUT_DIR receives pel_encoder.onnx, pel_tdt_decoder.onnx, pel_tdt_joint.onnx, vos_bridge_reader.onnx,
vocab_pel.json, vocab_vos.json, knowledge_pack.json, tiny.vspl (all of them in one "vospel-asr-v1" archive) and the
test audio, spoken by espeak-ng's Kazakh voice: speech.wav, speech.mp3, speech.mp4 (a video with AAC sound) and
video_only.mp4 (no sound track). With --bench it writes only bench.vspl: the same graphs scaled to the work of a
real recogniser (a deep encoder, an LSTM prediction network, a 1024-piece vocabulary), and bench_speech.mp4, about
a minute of the same speech.

The weights are random with fixed seeds, so the models are deterministic but say nothing sensible: tests look at
the recogniser's plumbing, not at recognition quality. Run with /usr/bin/python3 (Debian's python3-onnx).
"""
import json
import os
import subprocess
import sys

import numpy as np
from onnx import TensorProto, helper, numpy_helper

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_test_onnx_models import save  # noqa: E402
from vspl_archive import write_archive  # noqa: E402

FRAME_SAMPLES = 1280  # 0.08 s at 16 kHz: one pel encoder frame
PEL_WIDTH = 512
PRED_WIDTH = 640
MID_WIDTH = 64
DURATIONS = [0, 1, 2, 3, 4]

TINY_PIECES = ["<unk>", "▁ал", "ма", "ты", "▁қа", "ла", "сы", "▁сәлем", "▁әлем", "▁біз", "▁қазақ", "▁тіл",
               "інде", "▁сөй", "лей", "міз", "▁ә", "де", "мі", "▁бір", "▁екі", "▁үш", "ақ", "▁ақ"]
VOS_LETTERS = list("абвгғдеёжзийкқлмнңоөпрстуұүфхһцчшщъыіьэюяә")
VOS_ENTRIES = ["<blank>", "<unk>", " "] + VOS_LETTERS + [c.upper() for c in "аәбқмс"] + [",", ".", "-"]
KNOWLEDGE_PACK = {
    "properNouns": ["Алматы", "Қазақстан"],
    "acronyms": ["ҚР", "ҰБТ"],
    "hyphenatedCompounds": ["әр-түрлі"],
    "homonyms": {"ақ": {"proper": "Ақ", "left": ["мұхтар"], "right": ["орда"]}},
    "alwaysSplitTypos": {"бірақта": ["бірақ", "та"]},
}
SPEECH = "Сәлем әлем. Біз қазақ тілінде сөйлейміз. Алматы қаласы әдемі."


def weight(rng, rows, cols, name):
    return numpy_helper.from_array((rng.standard_normal((rows, cols)) / np.sqrt(rows)).astype(np.float32), name)


def const(values, name, dtype=np.float32):
    return numpy_helper.from_array(np.asarray(values, dtype=dtype), name)


def encoder(path, vocab_size, layers, hidden, seed):
    """audio [1, W], length [1] -> pel_ctc_log_probs, encoded_length, vec_pel, h_mid (frames of 1280 samples)."""
    rng = np.random.default_rng(seed)
    inits = [const([1, -1, FRAME_SAMPLES], "frame_shape", np.int64), const(8.0, "gain"),
             weight(rng, FRAME_SAMPLES, PEL_WIDTH, "w_in"), weight(rng, PEL_WIDTH, vocab_size, "w_ctc"),
             weight(rng, PEL_WIDTH, MID_WIDTH, "w_mid"), const([FRAME_SAMPLES - 1], "round_up", np.int64),
             const([FRAME_SAMPLES], "frame", np.int64)]
    nodes = [helper.make_node("Reshape", ["audio", "frame_shape"], ["frames"]),
             helper.make_node("Mul", ["frames", "gain"], ["loud"]),
             helper.make_node("MatMul", ["loud", "w_in"], ["x0_in"]),
             helper.make_node("Tanh", ["x0_in"], ["x0"])]
    previous = "x0"
    if layers:
        # One pair of weights reused by every layer: the work of a deep encoder without its bytes.
        inits += [weight(rng, PEL_WIDTH, hidden, "w_up"), weight(rng, hidden, PEL_WIDTH, "w_down")]
        for layer in range(layers):
            nodes += [helper.make_node("MatMul", [previous, "w_up"], [f"up{layer}"]),
                      helper.make_node("Relu", [f"up{layer}"], [f"act{layer}"]),
                      helper.make_node("MatMul", [f"act{layer}", "w_down"], [f"down{layer}"]),
                      helper.make_node("Add", [previous, f"down{layer}"], [f"sum{layer}"]),
                      helper.make_node("Tanh", [f"sum{layer}"], [f"x{layer + 1}"])]
            previous = f"x{layer + 1}"
    nodes += [helper.make_node("Identity", [previous], ["vec_pel"]),
              helper.make_node("MatMul", ["vec_pel", "w_ctc"], ["ctc_logits"]),
              helper.make_node("LogSoftmax", ["ctc_logits"], ["pel_ctc_log_probs"], axis=-1),
              helper.make_node("MatMul", ["vec_pel", "w_mid"], ["mid_in"]),
              helper.make_node("Tanh", ["mid_in"], ["h_mid"]),
              helper.make_node("Add", ["length", "round_up"], ["length_up"]),
              helper.make_node("Div", ["length_up", "frame"], ["encoded_length"])]
    inputs = [helper.make_tensor_value_info("audio", TensorProto.FLOAT, [1, "samples"]),
              helper.make_tensor_value_info("length", TensorProto.INT64, [1])]
    outputs = [helper.make_tensor_value_info("pel_ctc_log_probs", TensorProto.FLOAT, [1, "T", vocab_size]),
               helper.make_tensor_value_info("encoded_length", TensorProto.INT64, [1]),
               helper.make_tensor_value_info("vec_pel", TensorProto.FLOAT, [1, "T", PEL_WIDTH]),
               helper.make_tensor_value_info("h_mid", TensorProto.FLOAT, [1, "T", MID_WIDTH])]
    save(helper.make_graph(nodes, "pel_encoder", inputs, outputs, initializer=inits), path)


def prediction(path, vocab_size, lstm, seed):
    """target [1, 1], h_in, c_in [1, 1, 640] -> dec_out, h_out, c_out."""
    rng = np.random.default_rng(seed)
    inits = [weight(rng, vocab_size, PRED_WIDTH, "embedding")]
    nodes = [helper.make_node("Gather", ["embedding", "target"], ["embedded"])]  # [1, 1, 640]: seq, batch, input
    if lstm:
        inits += [numpy_helper.from_array(
                      (rng.standard_normal((1, 4 * PRED_WIDTH, PRED_WIDTH)) / np.sqrt(PRED_WIDTH)).astype(np.float32),
                      "w_gates"),
                  numpy_helper.from_array(
                      (rng.standard_normal((1, 4 * PRED_WIDTH, PRED_WIDTH)) / np.sqrt(PRED_WIDTH)).astype(np.float32),
                      "r_gates")]
        nodes += [helper.make_node("LSTM", ["embedded", "w_gates", "r_gates", "", "", "h_in", "c_in"],
                                   ["", "h_out", "c_out"], hidden_size=PRED_WIDTH),
                  helper.make_node("Identity", ["h_out"], ["dec_out"])]
    else:
        # A low-rank recurrence: cheap, yet the output depends on the token and on the state.
        inits += [weight(rng, PRED_WIDTH, 16, "w_down"), weight(rng, 16, PRED_WIDTH, "w_up"), const(0.5, "half")]
        nodes += [helper.make_node("MatMul", ["h_in", "w_down"], ["h_low"]),
                  helper.make_node("MatMul", ["h_low", "w_up"], ["h_back"]),
                  helper.make_node("Add", ["embedded", "h_back"], ["h_sum"]),
                  helper.make_node("Tanh", ["h_sum"], ["h_out"]),
                  helper.make_node("Mul", ["c_in", "half"], ["c_kept"]),
                  helper.make_node("Mul", ["h_out", "half"], ["c_new"]),
                  helper.make_node("Add", ["c_kept", "c_new"], ["c_out"]),
                  helper.make_node("Identity", ["h_out"], ["dec_out"])]
    inputs = [helper.make_tensor_value_info("target", TensorProto.INT64, [1, 1]),
              helper.make_tensor_value_info("h_in", TensorProto.FLOAT, [1, 1, PRED_WIDTH]),
              helper.make_tensor_value_info("c_in", TensorProto.FLOAT, [1, 1, PRED_WIDTH])]
    outputs = [helper.make_tensor_value_info(name, TensorProto.FLOAT, [1, 1, PRED_WIDTH])
               for name in ("dec_out", "h_out", "c_out")]
    save(helper.make_graph(nodes, "pel_tdt_decoder", inputs, outputs, initializer=inits), path)


def joint(path, vocab_size, hidden, blank_bias, seed):
    """enc [1, 512], dec [1, 640] -> logits [1, vocab + durations]; the blank is the last token."""
    rng = np.random.default_rng(seed)
    bias = np.zeros(vocab_size + len(DURATIONS), dtype=np.float32)
    bias[vocab_size - 1] = blank_bias
    inits = [weight(rng, PEL_WIDTH, hidden, "w_enc"), weight(rng, PRED_WIDTH, hidden, "w_dec"),
             numpy_helper.from_array((rng.standard_normal((hidden, vocab_size + len(DURATIONS))) * 3
                                      / np.sqrt(hidden)).astype(np.float32), "w_out"),
             const(bias, "bias")]
    nodes = [helper.make_node("MatMul", ["enc", "w_enc"], ["from_enc"]),
             helper.make_node("MatMul", ["dec", "w_dec"], ["from_dec"]),
             helper.make_node("Add", ["from_enc", "from_dec"], ["hidden_in"]),
             helper.make_node("Tanh", ["hidden_in"], ["hidden"]),
             helper.make_node("MatMul", ["hidden", "w_out"], ["scores"]),
             helper.make_node("Add", ["scores", "bias"], ["logits"])]
    inputs = [helper.make_tensor_value_info("enc", TensorProto.FLOAT, [1, PEL_WIDTH]),
              helper.make_tensor_value_info("dec", TensorProto.FLOAT, [1, PRED_WIDTH])]
    outputs = [helper.make_tensor_value_info("logits", TensorProto.FLOAT, [1, vocab_size + len(DURATIONS)])]
    save(helper.make_graph(nodes, "pel_tdt_joint", inputs, outputs, initializer=inits), path)


def bridge_reader(path, vocab_size, layers, seed):
    """h_mid, h_top, pel_lengths -> vos_log_probs (two frames per pel frame), vos_lengths."""
    rng = np.random.default_rng(seed)
    width = MID_WIDTH + PEL_WIDTH
    bias = np.zeros(vocab_size, dtype=np.float32)
    bias[0] = 1.0  # the blank
    inits = [weight(rng, width, 2 * vocab_size, "w_out"), const([1, -1, vocab_size], "char_shape", np.int64),
             const(bias, "bias"), const([2], "two", np.int64), const(3.0, "sharpen")]
    nodes = [helper.make_node("Concat", ["h_mid", "h_top"], ["joined"], axis=2)]
    previous = "joined"
    if layers:
        inits.append(weight(rng, width, width, "w_layer"))
        for layer in range(layers):
            nodes += [helper.make_node("MatMul", [previous, "w_layer"], [f"l{layer}"]),
                      helper.make_node("Tanh", [f"l{layer}"], [f"t{layer}"])]
            previous = f"t{layer}"
    nodes += [helper.make_node("MatMul", [previous, "w_out"], ["pairs"]),
              helper.make_node("Reshape", ["pairs", "char_shape"], ["chars"]),
              helper.make_node("Mul", ["chars", "sharpen"], ["sharp"]),
              helper.make_node("Add", ["sharp", "bias"], ["biased"]),
              helper.make_node("LogSoftmax", ["biased"], ["vos_log_probs"], axis=-1),
              helper.make_node("Mul", ["pel_lengths", "two"], ["vos_lengths"])]
    inputs = [helper.make_tensor_value_info("h_mid", TensorProto.FLOAT, [1, "T", MID_WIDTH]),
              helper.make_tensor_value_info("h_top", TensorProto.FLOAT, [1, "T", PEL_WIDTH]),
              helper.make_tensor_value_info("pel_lengths", TensorProto.INT64, [1])]
    outputs = [helper.make_tensor_value_info("vos_log_probs", TensorProto.FLOAT, [1, "T2", vocab_size]),
               helper.make_tensor_value_info("vos_lengths", TensorProto.INT64, [1])]
    save(helper.make_graph(nodes, "vos_bridge_reader", inputs, outputs, initializer=inits), path)


def bench_pieces():
    # 1024 pieces from Kazakh syllables, as a real BPE vocabulary has, then the blank.
    consonants = "бгджзклмнңпрстшқғ"
    vowels = "аеіоұүыә"
    syllables = [c + v for c in consonants for v in vowels] + [v + c for v in vowels for c in consonants]
    pieces = ["<unk>"] + ["▁" + s for s in syllables] + syllables
    return pieces[:1024]


def write_json(path, value):
    with open(path, "w", encoding="utf-8") as out:
        json.dump(value, out, ensure_ascii=False)


def read(path):
    with open(path, "rb") as data:
        return data.read()


def recognition_archive(out, name, pieces, header_extra):
    entries = [(entry, read(os.path.join(out, entry))) for entry in (
        "pel_encoder.onnx", "pel_tdt_decoder.onnx", "pel_tdt_joint.onnx", "vos_bridge_reader.onnx",
        "vocab_pel.json", "vocab_vos.json", "knowledge_pack.json")]
    header = {"pelBlankId": len(pieces), "vosBlankId": 0, "tdtDurations": DURATIONS, "vosTimeScale": 1.0}
    header.update(header_extra)
    write_archive(os.path.join(out, name), "vospel-asr-v1", entries, header_extra=header,
                  model_name="vospel-tiny", version="0.1.0")


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", *args], check=True)


def audio(out):
    wav = os.path.join(out, "speech.wav")
    subprocess.run(["espeak-ng", "-v", "kk", "-s", "150", "-w", wav + ".tmp", SPEECH], check=True)
    os.replace(wav + ".tmp", wav)
    exact = ["-fflags", "+bitexact", "-flags:a", "+bitexact"]
    ffmpeg("-i", wav, "-c:a", "libmp3lame", "-b:a", "64k", *exact, os.path.join(out, "speech.mp3"))
    ffmpeg("-f", "lavfi", "-i", "color=c=navy:s=64x64:r=10", "-i", wav, "-shortest", "-c:v", "mpeg4", "-c:a", "aac",
           "-b:a", "64k", *exact, "-flags:v", "+bitexact", os.path.join(out, "speech.mp4"))
    ffmpeg("-f", "lavfi", "-i", "color=c=navy:s=64x64:r=10:d=1", "-c:v", "mpeg4", "-an", "-flags:v", "+bitexact",
           os.path.join(out, "video_only.mp4"))


def bench_audio(work, out):
    # About a minute of dictation in a video file: twelve times the spoken sentences.
    audio(work)
    ffmpeg("-stream_loop", "11", "-i", os.path.join(work, "speech.wav"), "-f", "lavfi", "-i",
           "color=c=navy:s=64x64:r=10", "-shortest", "-c:v", "mpeg4", "-c:a", "aac", "-b:a", "64k",
           "-fflags", "+bitexact", "-flags:a", "+bitexact", "-flags:v", "+bitexact",
           os.path.join(out, "bench_speech.mp4"))


def main():
    if len(sys.argv) not in (2, 3) or (len(sys.argv) == 3 and sys.argv[2] != "--bench"):
        sys.exit(__doc__)
    out = sys.argv[1]
    bench = len(sys.argv) == 3
    os.makedirs(out, exist_ok=True)
    work = os.path.join(out, "bench-parts") if bench else out
    os.makedirs(work, exist_ok=True)
    pieces = bench_pieces() if bench else TINY_PIECES
    vocab_pel = pieces + ["<blank>"]
    write_json(os.path.join(work, "vocab_pel.json"), vocab_pel)
    write_json(os.path.join(work, "vocab_vos.json"), VOS_ENTRIES)
    write_json(os.path.join(work, "knowledge_pack.json"), KNOWLEDGE_PACK)
    encoder(os.path.join(work, "pel_encoder.onnx"), len(vocab_pel), 16 if bench else 0, 2048, 11)
    prediction(os.path.join(work, "pel_tdt_decoder.onnx"), len(vocab_pel), bench, 12)
    joint(os.path.join(work, "pel_tdt_joint.onnx"), len(vocab_pel), 640 if bench else 64, 0.5, 13)
    bridge_reader(os.path.join(work, "vos_bridge_reader.onnx"), len(VOS_ENTRIES), 4 if bench else 0, 14)
    if bench:
        recognition_archive(work, os.path.join("..", "bench.vspl"), pieces, {"windowSamples": 160000})
        bench_audio(work, out)
    else:
        recognition_archive(out, "tiny.vspl", pieces, {"windowSamples": 51200})
        audio(out)


if __name__ == "__main__":
    main()
