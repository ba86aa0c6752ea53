#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

// Writes a 16-bit integer PCM WAV file of interleaved samples (the layout recorders and the joiner write).
void writePcm16Wav(const std::filesystem::path &path, const std::vector<std::int16_t> &samples,
    std::uint32_t sampleRate, std::uint16_t channels = 1);
// A sine of the given frequency and peak, per channel, for seconds.
std::vector<std::int16_t> pcm16Tone(
    double seconds, std::uint32_t sampleRate, std::uint16_t channels = 1, double hz = 440, double peak = 8000);

// The parts of a WAV file as read back: its header fields and the data chunk.
struct Pcm16WavFile {
    std::uint32_t riffSize = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t channels = 0;
    std::uint32_t byteRate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint32_t dataSize = 0;
    std::uintmax_t fileSize = 0;
    std::vector<std::uint8_t> data;
};
// The canonical 44-byte layout only; a file shorter than its header reads as all zeros.
Pcm16WavFile readPcm16Wav(const std::filesystem::path &path);
