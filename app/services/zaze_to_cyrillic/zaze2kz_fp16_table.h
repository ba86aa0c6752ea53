#pragma once

#include <cstdint>
#include <vector>

// Decoding of IEEE 754 binary16 values, as the model bundle stores its weights. Every binary16 value is exactly
// representable as a float, so decoding is one lookup in a 65,536-entry table.
std::vector<float> buildFp16Table();

// The process-wide table, built on first use (thread-safe) and only read afterwards.
const float *fp16Table();

inline float decodeFp16(uint16_t bits)
{
    return fp16Table()[bits];
}
