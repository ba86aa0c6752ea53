/*
 * Writes, generates and reads back 16-bit WAV data for tests. Samples are interleaved, so one
 * frame holds one sample per channel. Reading takes the header fields at fixed offsets and does
 * not search for chunks.
 */
#include "tests/support/pcm16_wav_fixture.h"

#include "engine/audio/pcm16_wav_header.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>

void writePcm16Wav(const std::filesystem::path &path, const std::vector<std::int16_t> &samples,
    std::uint32_t sampleRate, std::uint16_t channels)
{
    std::ofstream out(path, std::ios::binary);
    // The header needs the data size in bytes, two per sample: 100 samples make 200.
    const auto header = Pcm16WavHeader::make(std::uint32_t(samples.size() * 2), sampleRate, channels);
    out.write(reinterpret_cast<const char *>(header.data()), std::streamsize(header.size()));
    out.write(reinterpret_cast<const char *>(samples.data()), std::streamsize(samples.size() * 2));
}

std::vector<std::int16_t> pcm16Tone(
    double seconds, std::uint32_t sampleRate, std::uint16_t channels, double hz, double peak)
{
    // Half a second at 44100 Hz is 22050 frames, which in stereo makes 44100 samples.
    const auto frames = std::size_t(std::llround(seconds * sampleRate));
    std::vector<std::int16_t> samples(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        // The peak must stay within 32767 for the value to fit 16 bits.
        const auto value
            = std::int16_t(std::lround(peak * std::sin(2 * std::numbers::pi * hz * double(i) / sampleRate)));
        for (std::uint16_t c = 0; c < channels; ++c)
            samples[i * channels + c] = value;
    }
    return samples;
}

Pcm16WavFile readPcm16Wav(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    Pcm16WavFile file;
    file.fileSize = bytes.size();
    // Too short to hold a header: fileSize alone is filled in.
    if (bytes.size() < Pcm16WavHeader::kSize)
        return file;
    // Lowest byte first: 44 AC 00 00 in hex reads as 0xAC44, which is 44100.
    const auto u32 = [&](std::size_t at) {
        return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16
            | std::uint32_t(bytes[at + 3]) << 24;
    };
    const auto u16 = [&](std::size_t at) { return std::uint16_t(bytes[at] | bytes[at + 1] << 8); };
    file.riffSize = u32(4);
    file.channels = u16(22);
    file.sampleRate = u32(24);
    file.byteRate = u32(28);
    file.blockAlign = u16(32);
    file.bitsPerSample = u16(34);
    file.dataSize = u32(40);
    // Takes everything after the header, whatever dataSize says, so a test can compare the two.
    file.data.assign(bytes.begin() + Pcm16WavHeader::kSize, bytes.end());
    return file;
}
