#!/usr/bin/python3
"""Exports the trained voice into the synthesis archive and its release record.

Usage: export_voice.py WORK OUT_DIR [--iterations N]

Writes OUT_DIR/model.vspl ("zelmora-tts-v1": tts_config.json and three ONNX graphs) and OUT_DIR/release.json.
- tts_frontend: the trained front end (tokens, stress, voice, speed -> cond, uncond, spk_cond, uncond_spk,
  prior_mel, durations); prior_mel is the normalised log-mel.
- tts_flow: a zero-residual flow. Its velocity -x / (1 - t) brings the noise to exactly zero at the last step of
  the Euler or the midpoint solver, so the mel that reaches the vocoder is the front end's prior.
- tts_vocoder: fast Griffin-Lim unrolled in the graph (N iterations, 24 by default): pseudo-inverse of the mel
  filters, then alternating projections with a short-time Fourier transform built from convolutions whose
  kernel the graph computes itself.
"""
import hashlib
import io
import json
import math
import sys
from pathlib import Path

import numpy as np
import onnx
import torch
from onnx import TensorProto, helper, numpy_helper

here = Path(__file__).resolve().parent
sys.path.insert(0, str(here))
sys.path.insert(0, str(here.parent))
import voice_audio as va  # noqa: E402
from vspl_archive import write_archive  # noqa: E402
from voice_model import ExportedFrontEnd, FrontEnd  # noqa: E402

OPSET = 17
IR_VERSION = 8
VERSION = "0.1.0"
MOMENTUM = 0.99


def finish(model):
    model.ir_version = IR_VERSION
    onnx.checker.check_model(model)
    return model.SerializeToString()


def frontend_bytes(work):
    state = torch.load(work / "checkpoint.pt")
    model = FrontEnd(state["speakers"])
    model.load_state_dict(state["model"])
    model.eval()
    wrapper = ExportedFrontEnd(model)
    tokens = torch.tensor([[1, 85, 20, 85, 32, 3, 18, 51, 79, 47, 6, 2]], dtype=torch.long)
    stress = torch.tensor([[0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0]], dtype=torch.long)
    buffer = io.BytesIO()
    with torch.no_grad():
        torch.onnx.export(wrapper, (tokens, stress, torch.tensor([0]), torch.tensor([1.0])), buffer,
                          opset_version=OPSET,
                          input_names=["tokens", "stress", "voice", "speed"],
                          output_names=["cond", "uncond", "spk_cond", "uncond_spk", "prior_mel", "durations"],
                          dynamic_axes={"tokens": {1: "N"}, "stress": {1: "N"}, "cond": {1: "T"},
                                        "uncond": {1: "T"}, "prior_mel": {1: "T"}, "durations": {1: "N"}})
    return finish(onnx.load_from_string(buffer.getvalue())), state["step"]


def const(name, values, dtype=np.float32):
    return numpy_helper.from_array(np.array(values, dtype=dtype), name)


def flow_bytes():
    mels = va.MELS
    inputs = [helper.make_tensor_value_info("x", TensorProto.FLOAT, ["B", "T", mels]),
              helper.make_tensor_value_info("t", TensorProto.FLOAT, ["B"]),
              helper.make_tensor_value_info("cond", TensorProto.FLOAT, ["B", "T", 4]),
              helper.make_tensor_value_info("spk_cond", TensorProto.FLOAT, ["B", "S"])]
    outputs = [helper.make_tensor_value_info("velocity", TensorProto.FLOAT, ["B", "T", mels])]
    initializers = [const("one", [1.0]), const("least", [1e-3]), const("t_shape", [-1, 1, 1], np.int64)]
    nodes = [helper.make_node("Reshape", ["t", "t_shape"], ["t3"]),
             helper.make_node("Sub", ["one", "t3"], ["left"]),
             helper.make_node("Max", ["left", "least"], ["remaining"]),
             helper.make_node("Div", ["x", "remaining"], ["rate"]),
             helper.make_node("Neg", ["rate"], ["velocity"])]
    graph = helper.make_graph(nodes, "tts_flow", inputs, outputs, initializers)
    return finish(helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)],
                                    producer_name="zelmora-voice"))


def vocoder_bytes(iterations):
    n_fft, hop, bins = va.N_FFT, va.HOP, va.N_FFT // 2 + 1
    inverse = np.linalg.pinv(va.mel_basis()).T  # [MELS, bins]
    scale = np.full(bins, 2.0 / n_fft)
    scale[0] = scale[-1] = 1.0 / n_fft
    inputs = [helper.make_tensor_value_info("log_mel", TensorProto.FLOAT, [1, "T", va.MELS])]
    outputs = [helper.make_tensor_value_info("audio", TensorProto.FLOAT, ["S"])]
    initializers = [
        const("inverse_mel", inverse),
        const("channel_scale", np.concatenate([scale, scale]).reshape(1, 2 * bins, 1)),
        const("bins_end", [bins], np.int64), const("fft_end", [n_fft], np.int64),
        const("zero_i", [0], np.int64), const("one_i", [1], np.int64), const("n_i", [n_fft], np.int64),
        const("axis0", [0], np.int64), const("axis1", [1], np.int64), const("axis2", [2], np.int64),
        const("two_pi_n", [2 * math.pi / n_fft]), const("half", [0.5]), const("zero_f", [0.0]),
        const("one_f", [1.0]), const("tiny", [1e-8]), const("least", [1e-3]),
        const("momentum", [MOMENTUM]), const("trim_start", [(n_fft - hop) // 2], np.int64),
        const("trim_end", [-(n_fft - hop) // 2], np.int64), const("flat", [-1], np.int64),
        const("big", [1 << 40], np.int64), const("split_at", [bins, 2 * bins], np.int64),
        const("neg_one", [-1.0]),
    ]
    nodes = [
        # Magnitudes [1, bins, T] from the log-mel.
        helper.make_node("Exp", ["log_mel"], ["mel"]),
        helper.make_node("MatMul", ["mel", "inverse_mel"], ["linear_raw"]),
        helper.make_node("Relu", ["linear_raw"], ["linear"]),
        helper.make_node("Transpose", ["linear"], ["magnitude"], perm=[0, 2, 1]),
        helper.make_node("Concat", ["magnitude", "magnitude"], ["magnitude2"], axis=1),
        helper.make_node("Mul", ["magnitude", "zero_f"], ["zeros"]),
        helper.make_node("Concat", ["magnitude", "zeros"], ["c0"], axis=1),
        # The kernel [2 bins, 1, n_fft]: windowed cosines over windowed negative sines.
        helper.make_node("Range", ["zero_i", "bins_end", "one_i"], ["k_raw"]),
        helper.make_node("Range", ["zero_i", "fft_end", "one_i"], ["n_raw"]),
    ]
    # Range takes scalars: squeeze the one-element inputs first.
    nodes[-2] = helper.make_node("Range", ["zero_s", "bins_s", "one_s"], ["k_raw"])
    nodes[-1] = helper.make_node("Range", ["zero_s", "fft_s", "one_s"], ["n_raw"])
    nodes[-2:-2] = [helper.make_node("Squeeze", ["zero_i", "axis0"], ["zero_s"]),
                    helper.make_node("Squeeze", ["bins_end", "axis0"], ["bins_s"]),
                    helper.make_node("Squeeze", ["fft_end", "axis0"], ["fft_s"]),
                    helper.make_node("Squeeze", ["one_i", "axis0"], ["one_s"])]
    nodes += [
        helper.make_node("Unsqueeze", ["k_raw", "axis1"], ["k"]),
        helper.make_node("Unsqueeze", ["n_raw", "axis0"], ["n"]),
        helper.make_node("Mul", ["k", "n"], ["kn_raw"]),
        helper.make_node("Mod", ["kn_raw", "n_i"], ["kn"]),
        helper.make_node("Cast", ["kn"], ["kn_f"], to=TensorProto.FLOAT),
        helper.make_node("Mul", ["kn_f", "two_pi_n"], ["angle"]),
        helper.make_node("Cast", ["n"], ["n_f"], to=TensorProto.FLOAT),
        helper.make_node("Mul", ["n_f", "two_pi_n"], ["n_angle"]),
        helper.make_node("Cos", ["n_angle"], ["n_cos"]),
        helper.make_node("Mul", ["n_cos", "half"], ["half_cos"]),
        helper.make_node("Sub", ["half", "half_cos"], ["window"]),
        helper.make_node("Cos", ["angle"], ["cos"]),
        helper.make_node("Sin", ["angle"], ["sin"]),
        helper.make_node("Mul", ["cos", "window"], ["cos_w"]),
        helper.make_node("Mul", ["sin", "window"], ["sin_w_pos"]),
        helper.make_node("Mul", ["sin_w_pos", "neg_one"], ["sin_w"]),
        helper.make_node("Concat", ["cos_w", "sin_w"], ["kernel_2d"], axis=0),
        helper.make_node("Unsqueeze", ["kernel_2d", "axis1"], ["kernel"]),
        helper.make_node("Mul", ["window", "window"], ["window_sq_2d"]),
        helper.make_node("Unsqueeze", ["window_sq_2d", "axis0"], ["window_sq"]),
        # The overlap-added squared window, for the inverse transform's normalisation.
        helper.make_node("Slice", ["magnitude", "zero_i", "one_i", "axis1"], ["first_bin"]),
        helper.make_node("Mul", ["first_bin", "zero_f"], ["first_zero"]),
        helper.make_node("Add", ["first_zero", "one_f"], ["ones"]),
        helper.make_node("ConvTranspose", ["ones", "window_sq"], ["window_sum_raw"], strides=[hop]),
        helper.make_node("Max", ["window_sum_raw", "least"], ["window_sum"]),
    ]

    def istft(spectrum, out):
        return [helper.make_node("Mul", [spectrum, "channel_scale"], [out + "_scaled"]),
                helper.make_node("ConvTranspose", [out + "_scaled", "kernel"], [out + "_sum"], strides=[hop]),
                helper.make_node("Div", [out + "_sum", "window_sum"], [out])]

    previous = "c0"
    current_t = "c0"
    for i in range(iterations):
        p = f"it{i}_"
        nodes += istft(current_t, p + "signal")
        nodes += [
            helper.make_node("Conv", [p + "signal", "kernel"], [p + "z"], strides=[hop]),
            helper.make_node("Split", [p + "z"], [p + "re", p + "im"], axis=1),
            helper.make_node("Mul", [p + "re", p + "re"], [p + "re2"]),
            helper.make_node("Mul", [p + "im", p + "im"], [p + "im2"]),
            helper.make_node("Add", [p + "re2", p + "im2"], [p + "power_raw"]),
            helper.make_node("Add", [p + "power_raw", "tiny"], [p + "power"]),
            helper.make_node("Sqrt", [p + "power"], [p + "abs"]),
            helper.make_node("Concat", [p + "abs", p + "abs"], [p + "abs2"], axis=1),
            helper.make_node("Div", [p + "z", p + "abs2"], [p + "phase"]),
            helper.make_node("Mul", [p + "phase", "magnitude2"], [p + "c"]),
            helper.make_node("Sub", [p + "c", previous], [p + "step"]),
            helper.make_node("Mul", [p + "step", "momentum"], [p + "push"]),
            helper.make_node("Add", [p + "c", p + "push"], [p + "t"]),
        ]
        previous, current_t = p + "c", p + "t"
    nodes += istft(previous, "signal")
    nodes += [helper.make_node("Slice", ["signal", "trim_start", "trim_end", "axis2"], ["kept"]),
              helper.make_node("Reshape", ["kept", "flat"], ["audio"])]
    graph = helper.make_graph(nodes, "tts_vocoder", inputs, outputs, initializers)
    return finish(helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)],
                                    producer_name="zelmora-voice"))


def config(stats):
    return {
        "schemaVersion": 1, "runtimeId": "zelmora-tts-v1", "version": VERSION,
        "sampleRate": va.SAMPLE_RATE, "hopLength": va.HOP, "vocosMels": va.MELS,
        "vocosMelMean": stats["mean"], "vocosMelStd": stats["std"], "channels": 1, "vocabSize": 86,
        "maxTokens": 512, "maxFrames": 8192, "speakers": va.SPEAKERS, "defaultVoiceIndex": 0,
        "defaultVoiceName": va.SPEAKERS[0], "defaultNfe": 4, "mobileNfe": 4, "defaultCfg": 1.0,
        "defaultSolver": "euler", "swayCoef": 0.0, "residualFlow": True, "punctuationProsody": False,
    }


def main():
    work, out = Path(sys.argv[1]), Path(sys.argv[2])
    iterations = int(sys.argv[sys.argv.index("--iterations") + 1]) if "--iterations" in sys.argv else 24
    stats = json.loads((work / "data/stats.json").read_text())
    frontend, steps = frontend_bytes(work)
    entries = [("tts_config.json", json.dumps(config(stats), ensure_ascii=False, indent=1).encode("utf-8")),
               ("tts_frontend.onnx", frontend), ("tts_flow.onnx", flow_bytes()),
               ("tts_vocoder.onnx", vocoder_bytes(iterations))]
    fingerprint = hashlib.sha256((here / "sources.txt").read_bytes()).hexdigest()[:16]
    out.mkdir(parents=True, exist_ok=True)
    archive = out / "model.vspl"
    write_archive(str(archive), "zelmora-tts-v1", entries, model_name="zelmora-espeak-kk", version=VERSION,
                  source_fingerprint=f"espeak-ng-kk/{fingerprint}/steps-{steps}")
    data = archive.read_bytes()
    digest = hashlib.sha256(data).hexdigest()
    release = {"id": digest[:32], "name": "Zelmora TTS", "version": VERSION, "platform": "all",
               "runtimeId": "zelmora-tts-v1", "downloadPath": "", "downloadUrls": [], "sizeBytes": len(data),
               "sha256": digest, "catalogRevision": 0}
    (out / "release.json").write_text(json.dumps(release, indent=2) + "\n")
    print(f"{archive}: {len(data)} bytes, sha256 {digest}, {steps} steps")


if __name__ == "__main__":
    main()
