#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

// Writes a 16 kHz mono 16-bit WAV file as its samples come: a placeholder header first, the real one on close.
// The file is created exclusively and readable by its owner only.
class Pcm16WavWriter {
public:
    static constexpr std::uint32_t kSampleRate = 16000;

    Pcm16WavWriter() = default;
    ~Pcm16WavWriter();
    Pcm16WavWriter(const Pcm16WavWriter &) = delete;
    Pcm16WavWriter &operator=(const Pcm16WavWriter &) = delete;

    // False when the file cannot be created (it exists already, or its folder does not).
    bool open(const std::filesystem::path &file);
    // Appends the samples; false on a write error, after which nothing more is written.
    bool append(std::span<const std::int16_t> samples);
    // Writes the header over the placeholder and closes. Nothing when not open.
    void close();

    bool isOpen() const { return m_fd >= 0; }
    std::uint64_t dataBytes() const { return m_dataBytes; }

private:
    int m_fd = -1;
    std::uint64_t m_dataBytes = 0;
};
