/*
 * Writes mono WAV files of 32-bit float samples, through helpers that emit header integers in
 * little-endian order whatever the host's.
 */
#include "tests/host/asr/asr_test_support.h"

#include <cstring>
#include <fstream>

namespace {
void put32(std::ofstream &out, std::uint32_t value)
{
    const char bytes[] = {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
    out.write(bytes, 4);
}

void put16(std::ofstream &out, std::uint16_t value)
{
    const char bytes[] = {char(value), char(value >> 8)};
    out.write(bytes, 2);
}
} // namespace

void writeFloatWav(const std::filesystem::path &path, const std::vector<float> &samples, std::uint32_t sampleRate)
{
    std::ofstream out(path, std::ios::binary);
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * sizeof(float));
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 26 for the fmt chunk, 12 for
    // fact and 8 for the data header, so seven samples give 50 + 28 = 78.
    put32(out, 4 + 26 + 12 + 8 + dataBytes);
    out.write("WAVE", 4);
    out.write("fmt ", 4);
    // 18 rather than 16, since the body ends with a two-byte extension size, written as 0 below.
    put32(out, 18);
    put16(out, 3); // IEEE float
    put16(out, 1);
    put32(out, sampleRate);
    put32(out, sampleRate * 4);
    put16(out, 4);
    put16(out, 32);
    put16(out, 0);
    out.write("fact", 4);
    put32(out, 4);
    put32(out, static_cast<std::uint32_t>(samples.size()));
    out.write("data", 4);
    put32(out, dataBytes);
    out.write(reinterpret_cast<const char *>(samples.data()), static_cast<std::streamsize>(dataBytes));
}
