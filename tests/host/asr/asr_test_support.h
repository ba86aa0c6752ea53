#pragma once

#include "tests/support/test_paths.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Log-probability rows whose best entry per frame is the given id (0), the others far below (-8).
inline std::vector<float> rowsPicking(const std::vector<std::int64_t> &ids, std::size_t width)
{
    std::vector<float> rows(ids.size() * width, -8.0f);
    for (std::size_t t = 0; t < ids.size(); ++t)
        rows[t * width + static_cast<std::size_t>(ids[t])] = 0.0f;
    return rows;
}

// The recogniser's generated fixtures (tools/make_test_asr_fixtures.py): the tiny archive, its parts and audio.
inline std::filesystem::path asrFixture(const std::string &name)
{
    return std::filesystem::path(testPaths::build(QString()).toStdString()) / "test-models" / "asr" / name;
}

// A 16 kHz mono file of 32-bit float samples, which decodes to exactly these samples.
void writeFloatWav(
    const std::filesystem::path &path, const std::vector<float> &samples, std::uint32_t sampleRate = 16000);
