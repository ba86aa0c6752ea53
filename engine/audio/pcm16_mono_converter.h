#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <cstdint>
#include <span>
#include <vector>

struct SwrContext;

// Turns a device's interleaved samples into 16 kHz mono 16-bit. The resampler holds back a few samples for its
// filter; flush hands them out at the end of a recording, so its last milliseconds are kept.
class Pcm16MonoConverter {
public:
    explicit Pcm16MonoConverter(const QAudioFormat &format);
    ~Pcm16MonoConverter();
    Pcm16MonoConverter(const Pcm16MonoConverter &) = delete;
    Pcm16MonoConverter &operator=(const Pcm16MonoConverter &) = delete;

    bool isValid() const { return m_swr && m_bytesPerFrame > 0; }
    int bytesPerFrame() const { return m_bytesPerFrame; }

    // Whole frames in; the samples ready so far out, valid until the next call.
    std::span<const std::int16_t> convert(const QByteArray &bytes);
    // The samples still held back; call once, after the last convert.
    std::span<const std::int16_t> flush();

private:
    SwrContext *m_swr = nullptr;
    int m_bytesPerFrame = 0;
    std::vector<std::int16_t> m_output;
};
