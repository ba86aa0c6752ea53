#!/usr/bin/python3
"""Writes the tiny ONNX models that the inference tests and benchmarks load.

Usage: make_test_onnx_models.py OUTPUT_DIR

Run with /usr/bin/python3 so that Debian's python3-onnx is importable. The models use IR version 8 and
opset 17, which every ONNX Runtime release since 1.14 accepts.
"""
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

IR_VERSION = 8
OPSET = 17


def save(graph, path):
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)], producer_name="zelmora-tests")
    model.ir_version = IR_VERSION
    onnx.checker.check_model(model)
    # Write to a temporary name first so that an interrupted run never leaves half a model behind.
    with open(path + ".tmp", "wb") as out:
        out.write(model.SerializeToString())
    os.replace(path + ".tmp", path)


def add_model(path, elem_type, shape):
    a = helper.make_tensor_value_info("a", elem_type, shape)
    b = helper.make_tensor_value_info("b", elem_type, shape)
    total = helper.make_tensor_value_info("sum", elem_type, shape)
    graph = helper.make_graph([helper.make_node("Add", ["a", "b"], ["sum"])], "add", [a, b], [total])
    save(graph, path)


def identity_dynamic(path):
    x = helper.make_tensor_value_info("x", TensorProto.FLOAT, ["rows", "cols"])
    y = helper.make_tensor_value_info("y", TensorProto.FLOAT, ["rows", "cols"])
    graph = helper.make_graph([helper.make_node("Identity", ["x"], ["y"])], "identity", [x], [y])
    save(graph, path)


def unsupported_outputs(path):
    # One float output beside a uint8 and a string one, so a test can ask for a supported output first.
    x = helper.make_tensor_value_info("x", TensorProto.FLOAT, [2])
    nodes = [
        helper.make_node("Identity", ["x"], ["same"]),
        helper.make_node("Cast", ["x"], ["as_uint8"], to=TensorProto.UINT8),
        helper.make_node("Cast", ["x"], ["as_string"], to=TensorProto.STRING),
    ]
    outputs = [
        helper.make_tensor_value_info("same", TensorProto.FLOAT, [2]),
        helper.make_tensor_value_info("as_uint8", TensorProto.UINT8, [2]),
        helper.make_tensor_value_info("as_string", TensorProto.STRING, [2]),
    ]
    save(helper.make_graph(nodes, "unsupported", [x], outputs), path)


def matmul_chain(path, name, size, steps):
    # x [size, size] multiplied by the same weight `steps` times; the weight keeps values bounded.
    rng = np.random.default_rng(7)
    weight = (rng.standard_normal((size, size)) / np.sqrt(size)).astype(np.float32)
    x = helper.make_tensor_value_info("x", TensorProto.FLOAT, [size, size])
    y = helper.make_tensor_value_info("y", TensorProto.FLOAT, [size, size])
    nodes = []
    previous = "x"
    for step in range(steps):
        output = "y" if step == steps - 1 else f"h{step}"
        nodes.append(helper.make_node("MatMul", [previous, "w"], [output]))
        previous = output
    graph = helper.make_graph(nodes, name, [x], [y], initializer=[numpy_helper.from_array(weight, "w")])
    save(graph, path)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    add_model(os.path.join(out, "add_float.onnx"), TensorProto.FLOAT, [2, 3])
    add_model(os.path.join(out, "add_int64.onnx"), TensorProto.INT64, [3])
    identity_dynamic(os.path.join(out, "identity_dynamic.onnx"))
    unsupported_outputs(os.path.join(out, "unsupported_outputs.onnx"))
    # Several seconds of work on one thread: long enough that a cancel always lands mid-run.
    matmul_chain(os.path.join(out, "slow_matmul_chain.onnx"), "slow_chain", 512, 2400)
    # About a millisecond per run: the benchmark's model.
    matmul_chain(os.path.join(out, "bench_matmul.onnx"), "bench_chain", 256, 5)
    with open(os.path.join(out, "garbage.onnx"), "wb") as garbage:
        garbage.write(bytes((i * 73 + 41) % 256 for i in range(512)))


if __name__ == "__main__":
    main()
