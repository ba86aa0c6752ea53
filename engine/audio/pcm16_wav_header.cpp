/*
 * Fills a fixed 44-byte array front to back with the WAV header fields, a shared offset advancing
 * with each one.
 */
#include "engine/audio/pcm16_wav_header.h"

#include <cstring>

std::array<std::uint8_t, Pcm16WavHeader::kSize> Pcm16WavHeader::make(
    std::uint32_t dataBytes, std::uint32_t sampleRate, std::uint16_t channels)
{
    std::array<std::uint8_t, kSize> header {};
    std::size_t at = 0;
    const auto text = [&](const char *four) {
        std::memcpy(header.data() + at, four, 4);
        at += 4;
    };
    // Low byte first, count bytes.
    const auto le = [&](std::uint32_t value, int count) {
        // For example, 16000 is 0x3E80 and is stored as 80 3E 00 00.
        for (int i = 0; i < count; ++i)
            header[at++] = std::uint8_t(i < 4 ? value >> (8 * i) : 0);
    };
    const std::uint16_t blockAlign = std::uint16_t(channels * 2);
    text("RIFF");
    // The RIFF size leaves out its own tag and size field: 44 - 8 = 36.
    le(dataBytes + 36, 4);
    text("WAVE");
    text("fmt ");
    le(16, 4);
    le(1, 2); // integer PCM
    le(channels, 2);
    le(sampleRate, 4);
    // Bytes per second: 16000 Hz mono gives 16000 * 2 = 32000.
    le(sampleRate * blockAlign, 4);
    le(blockAlign, 2);
    le(16, 2);
    text("data");
    le(dataBytes, 4);
    return header;
}
