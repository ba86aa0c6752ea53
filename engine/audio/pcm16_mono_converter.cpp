/*
 * Resamples and mixes device audio down to 16 kHz mono 16-bit with libswresample. The constructor
 * sets up the resampler for one input format, and convert and flush both write into the same
 * reused buffer and return a view of it. Each call therefore overwrites the samples of the one
 * before.
 */
#include "engine/audio/pcm16_mono_converter.h"

#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

Pcm16MonoConverter::Pcm16MonoConverter(const QAudioFormat &format)
    : m_bytesPerFrame(format.bytesPerFrame())
{
    AVSampleFormat input = AV_SAMPLE_FMT_NONE;
    switch (format.sampleFormat()) {
    case QAudioFormat::UInt8:
        input = AV_SAMPLE_FMT_U8;
        break;
    case QAudioFormat::Int16:
        input = AV_SAMPLE_FMT_S16;
        break;
    case QAudioFormat::Int32:
        input = AV_SAMPLE_FMT_S32;
        break;
    case QAudioFormat::Float:
        input = AV_SAMPLE_FMT_FLT;
        break;
    default:
        // The resampler stays null for an unsupported format, so isValid is false and convert and
        // flush return nothing.
        return;
    }
    AVChannelLayout in {};
    av_channel_layout_default(&in, std::max(format.channelCount(), 1));
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    // On failure swr_free also sets m_swr to null, which isValid relies on.
    if (swr_alloc_set_opts2(&m_swr, &mono, AV_SAMPLE_FMT_S16, 16000, &in, input, format.sampleRate(), 0, nullptr) < 0
        || swr_init(m_swr) < 0)
        swr_free(&m_swr);
    av_channel_layout_uninit(&in);
}

Pcm16MonoConverter::~Pcm16MonoConverter()
{
    swr_free(&m_swr);
}

std::span<const std::int16_t> Pcm16MonoConverter::convert(const QByteArray &bytes)
{
    if (!isValid())
        return {};
    // A trailing partial frame is ignored: with 4-byte frames, 4098 bytes give 1024 frames, so the
    // caller must keep the rest.
    const int frames = int(bytes.size() / m_bytesPerFrame);
    const int room = swr_get_out_samples(m_swr, frames);
    m_output.resize(std::size_t(std::max(room, 0)));
    if (room <= 0)
        return {};
    auto *out = reinterpret_cast<std::uint8_t *>(m_output.data());
    const auto *in = reinterpret_cast<const std::uint8_t *>(bytes.constData());
    const int written = swr_convert(m_swr, &out, room, &in, frames);
    // The buffer keeps its upper-bound size; only the view is cut to the samples written.
    return std::span<const std::int16_t>(m_output.data(), std::size_t(std::max(written, 0)));
}

std::span<const std::int16_t> Pcm16MonoConverter::flush()
{
    if (!isValid())
        return {};
    // No input drains what the filter holds.
    const int room = swr_get_out_samples(m_swr, 0);
    m_output.resize(std::size_t(std::max(room, 0)));
    if (room <= 0)
        return {};
    auto *out = reinterpret_cast<std::uint8_t *>(m_output.data());
    const int written = swr_convert(m_swr, &out, room, nullptr, 0);
    return std::span<const std::int16_t>(m_output.data(), std::size_t(std::max(written, 0)));
}
