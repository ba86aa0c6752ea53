#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The bytes of a model written at build time by tools/make_test_onnx_models.py ("add_float.onnx", ...); empty when
// the file is missing.
std::vector<std::uint8_t> readTestModel(const std::string &name);
