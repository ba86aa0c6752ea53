#pragma once

#include <array>
#include <cstdint>

// The canonical 44-byte RIFF/WAVE header of 16-bit little-endian integer PCM, the layout every WAV file the host
// writes itself uses (recordings, merged voice audio).
namespace Pcm16WavHeader {
inline constexpr std::size_t kSize = 44;
// dataBytes: the sample bytes that follow; the RIFF size is dataBytes + 36.
std::array<std::uint8_t, kSize> make(std::uint32_t dataBytes, std::uint32_t sampleRate, std::uint16_t channels);
} // namespace Pcm16WavHeader
