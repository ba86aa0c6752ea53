#!/usr/bin/python3
"""Writes the tiny speech-synthesis archive that the synthesiser's tests and benchmark load.

Usage: make_tts_test_archive.py OUTPUT_DIR [--realistic]

With --realistic it writes OUTPUT_DIR/tts_bench.vspl instead: the same graphs widened to the sizes of a real voice
(256-wide conditioning, 100 mels, hop 256 at 24 kHz, 8 frames per token, the 86-symbol vocabulary), so that a
benchmark's synthesis moves realistic amounts of data.

Otherwise it writes OUTPUT_DIR/tts_tiny.vspl ("zelmora-tts-v1") holding "tts_config.json" and three tiny ONNX
graphs with the synthesiser's input and output names and shapes:
  tts_frontend: tokens, stress int64 [1, N]; voice int64 [1]; speed float [1]
                -> cond, uncond float [1, T, C]; spk_cond, uncond_spk float [1, C]; prior_mel float [1, T, M];
                   durations int64 [1, N]  (T = 4 N frames, C = 4)
  tts_flow:     x float [B, T, M]; t float [B]; cond float [B, T, C]; spk_cond float [B, C] -> velocity [B, T, M]
  tts_vocoder:  log_mel float [1, T, M] -> audio float [T * hop]
The weights are fixed, so a seed always gives the same clip. Run with /usr/bin/python3 (Debian's python3-onnx).
"""
import json
import os
import sys

import numpy as np
from onnx import TensorProto, helper, numpy_helper

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_test_onnx_models import IR_VERSION, OPSET  # noqa: E402
from vspl_archive import write_archive  # noqa: E402

import onnx  # noqa: E402

WIDTH = 4  # C
MELS = 5  # M
HOP = 16
FRAMES_PER_TOKEN = 4
SPEAKERS = ["Айгүл", "Ерлан", "Дана"]

CONFIG = {
    "schemaVersion": 1,
    "runtimeId": "zelmora-tts-v1",
    "version": "0.3.1-tiny",
    "sampleRate": 16000,
    "hopLength": HOP,
    "vocosMels": MELS,
    "vocosMelMean": -1.5,
    "vocosMelStd": 0.75,
    "channels": 1,
    "vocabSize": 64,
    "maxTokens": 256,
    "maxFrames": 1024,
    "speakers": SPEAKERS,
    "defaultVoiceIndex": 1,
    "defaultVoiceName": "Ерлан",
    "defaultNfe": 16,
    "mobileNfe": 8,
    "defaultCfg": 2.0,
    "mobileCfg": 1.5,
    "defaultSolver": "euler",
    "swayCoef": -1.0,
    "residualFlow": False,
    "punctuationProsody": True,
}


def model_bytes(graph):
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)], producer_name="zelmora-tests")
    model.ir_version = IR_VERSION
    onnx.checker.check_model(model)
    return model.SerializeToString()


def const(name, values, dtype=np.float32):
    return numpy_helper.from_array(np.array(values, dtype=dtype), name)


def frontend(rng):
    inputs = [
        helper.make_tensor_value_info("tokens", TensorProto.INT64, [1, "N"]),
        helper.make_tensor_value_info("stress", TensorProto.INT64, [1, "N"]),
        helper.make_tensor_value_info("voice", TensorProto.INT64, [1]),
        helper.make_tensor_value_info("speed", TensorProto.FLOAT, [1]),
    ]
    outputs = [
        helper.make_tensor_value_info("cond", TensorProto.FLOAT, [1, "T", WIDTH]),
        helper.make_tensor_value_info("uncond", TensorProto.FLOAT, [1, "T", WIDTH]),
        helper.make_tensor_value_info("spk_cond", TensorProto.FLOAT, [1, WIDTH]),
        helper.make_tensor_value_info("uncond_spk", TensorProto.FLOAT, [1, WIDTH]),
        helper.make_tensor_value_info("prior_mel", TensorProto.FLOAT, [1, "T", MELS]),
        helper.make_tensor_value_info("durations", TensorProto.INT64, [1, "N"]),
    ]
    initializers = [
        const("token_scale", rng.standard_normal((1, 1, WIDTH)) * 0.1),
        const("stress_scale", rng.standard_normal((1, 1, WIDTH)) * 0.3),
        const("voices", rng.standard_normal((len(SPEAKERS), WIDTH)) * 0.5),
        const("prior_weight", rng.standard_normal((WIDTH, MELS)) * 0.5),
        const("half", [0.5]),
        const("tenth", [0.1]),
        const("repeats", [1, FRAMES_PER_TOKEN, 1], np.int64),
        const("axis2", [2], np.int64),
        const("two", [2], np.int64),
    ]
    nodes = [
        helper.make_node("Cast", ["tokens"], ["tokens_f"], to=TensorProto.FLOAT),
        helper.make_node("Cast", ["stress"], ["stress_f"], to=TensorProto.FLOAT),
        helper.make_node("Unsqueeze", ["tokens_f", "axis2"], ["tokens_3d"]),
        helper.make_node("Unsqueeze", ["stress_f", "axis2"], ["stress_3d"]),
        helper.make_node("Mul", ["tokens_3d", "token_scale"], ["token_part"]),
        helper.make_node("Mul", ["stress_3d", "stress_scale"], ["stress_part"]),
        helper.make_node("Add", ["token_part", "stress_part"], ["per_token"]),
        helper.make_node("Mul", ["per_token", "speed"], ["per_token_speed"]),
        helper.make_node("Sin", ["per_token_speed"], ["per_token_wave"]),
        helper.make_node("Tile", ["per_token_wave", "repeats"], ["cond"]),
        helper.make_node("Mul", ["cond", "half"], ["uncond"]),
        helper.make_node("Gather", ["voices", "voice"], ["spk_cond"], axis=0),
        helper.make_node("Mul", ["spk_cond", "tenth"], ["uncond_spk"]),
        helper.make_node("MatMul", ["cond", "prior_weight"], ["prior_mel"]),
        helper.make_node("Add", ["stress", "two"], ["durations"]),
    ]
    return model_bytes(helper.make_graph(nodes, "tts_frontend", inputs, outputs, initializers))


def flow(rng):
    inputs = [
        helper.make_tensor_value_info("x", TensorProto.FLOAT, ["B", "T", MELS]),
        helper.make_tensor_value_info("t", TensorProto.FLOAT, ["B"]),
        helper.make_tensor_value_info("cond", TensorProto.FLOAT, ["B", "T", WIDTH]),
        helper.make_tensor_value_info("spk_cond", TensorProto.FLOAT, ["B", WIDTH]),
    ]
    outputs = [helper.make_tensor_value_info("velocity", TensorProto.FLOAT, ["B", "T", MELS])]
    initializers = [
        const("cond_weight", rng.standard_normal((WIDTH, MELS))),
        const("spk_weight", rng.standard_normal((WIDTH, MELS)) * 0.5),
        const("t_shape", [-1, 1, 1], np.int64),
        const("axis1", [1], np.int64),
    ]
    nodes = [
        helper.make_node("MatMul", ["cond", "cond_weight"], ["target"]),
        helper.make_node("MatMul", ["spk_cond", "spk_weight"], ["spk_2d"]),
        helper.make_node("Unsqueeze", ["spk_2d", "axis1"], ["spk_3d"]),
        helper.make_node("Add", ["target", "spk_3d"], ["goal"]),
        helper.make_node("Tanh", ["goal"], ["bounded_goal"]),
        # Drawn towards the goal, more strongly as t grows; the noise is never wiped out, so seeds stay audible.
        helper.make_node("Reshape", ["t", "t_shape"], ["t_3d"]),
        helper.make_node("Mul", ["x", "t_3d"], ["pull"]),
        helper.make_node("Mul", ["pull", "half"], ["half_pull"]),
        helper.make_node("Sub", ["bounded_goal", "half_pull"], ["velocity"]),
    ]
    initializers.append(const("half", [0.5]))
    return model_bytes(helper.make_graph(nodes, "tts_flow", inputs, outputs, initializers))


def vocoder(rng):
    inputs = [helper.make_tensor_value_info("log_mel", TensorProto.FLOAT, [1, "T", MELS])]
    outputs = [helper.make_tensor_value_info("audio", TensorProto.FLOAT, ["S"])]
    initializers = [
        const("frame_weight", rng.standard_normal((MELS, HOP)) * 0.6),
        const("flat", [-1], np.int64),
    ]
    nodes = [
        helper.make_node("MatMul", ["log_mel", "frame_weight"], ["frames"]),
        helper.make_node("Sin", ["frames"], ["wave"]),
        helper.make_node("Reshape", ["wave", "flat"], ["audio"]),
    ]
    return model_bytes(helper.make_graph(nodes, "tts_vocoder", inputs, outputs, initializers))


def widen():
    global WIDTH, MELS, HOP, FRAMES_PER_TOKEN
    WIDTH, MELS, HOP, FRAMES_PER_TOKEN = 256, 100, 256, 8
    CONFIG.update({"version": "0.3.1-bench", "sampleRate": 24000, "hopLength": HOP, "vocosMels": MELS,
                   "vocabSize": 86, "maxTokens": 512, "maxFrames": 4096})


def main():
    realistic = sys.argv[2:] == ["--realistic"]
    if len(sys.argv) != 2 and not realistic:
        sys.exit(__doc__)
    out = sys.argv[1]
    if realistic:
        widen()
    os.makedirs(out, exist_ok=True)
    rng = np.random.default_rng(17)
    entries = [
        ("tts_config.json", json.dumps(CONFIG, ensure_ascii=False).encode("utf-8")),
        ("tts_frontend.onnx", frontend(rng)),
        ("tts_flow.onnx", flow(rng)),
        ("tts_vocoder.onnx", vocoder(rng)),
    ]
    name = "tts_bench.vspl" if realistic else "tts_tiny.vspl"
    write_archive(os.path.join(out, name), "zelmora-tts-v1", entries, model_name="tiny-voice",
                  version=CONFIG["version"])


if __name__ == "__main__":
    main()
