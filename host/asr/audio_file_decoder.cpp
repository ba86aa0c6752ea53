#include "host/asr/audio_file_decoder.h"

#include "host/archive/vospel_error.h"
#include "host/asr/vospel_asr_texts.h"

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {
struct FormatCloser {
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
struct CodecFreer {
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
struct PacketFreer {
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
struct ResamplerFreer {
    void operator()(SwrContext *context) const { swr_free(&context); }
};

// Converts decoded frames to 16 kHz mono float, rebuilding the resampler when the input's format changes.
class MonoResampler {
public:
    explicit MonoResampler(std::vector<float> &samples)
        : m_samples(samples)
    {
    }
    ~MonoResampler() { av_channel_layout_uninit(&m_layout); }

    void append(const AVFrame &frame)
    {
        if (!m_resampler || frame.format != m_format || frame.sample_rate != m_rate
            || av_channel_layout_compare(&frame.ch_layout, &m_layout) != 0) {
            flush();
            open(frame);
        }
        convert(frame.extended_data, frame.nb_samples);
    }

    // Hands out what the resampler still holds.
    void flush()
    {
        if (m_resampler)
            convert(nullptr, 0);
    }

private:
    void open(const AVFrame &frame)
    {
        if (frame.sample_rate < AudioFileDecoder::kMinInputRate || frame.sample_rate > AudioFileDecoder::kMaxInputRate)
            throw VospelError(VospelAsrTexts::unreadableAudio);
        av_channel_layout_uninit(&m_layout);
        if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&frame.ch_layout) == 0)
            av_channel_layout_default(&m_layout, std::max(frame.ch_layout.nb_channels, 1));
        else
            av_channel_layout_copy(&m_layout, &frame.ch_layout);
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        SwrContext *made = nullptr;
        if (swr_alloc_set_opts2(&made, &mono, AV_SAMPLE_FMT_FLT, AudioFileDecoder::kSampleRate, &m_layout,
                static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr)
                < 0
            || swr_init(made) < 0) {
            swr_free(&made);
            throw VospelError(VospelAsrTexts::readerNotStarted);
        }
        m_resampler.reset(made);
        m_format = frame.format;
        m_rate = frame.sample_rate;
        // Keep the comparison with the frame's own layout, whatever stood in for an unspecified one.
        av_channel_layout_uninit(&m_layout);
        av_channel_layout_copy(&m_layout, &frame.ch_layout);
    }

    void convert(const std::uint8_t *const *input, int count)
    {
        const int room = swr_get_out_samples(m_resampler.get(), count);
        if (room <= 0)
            return;
        const std::size_t before = m_samples.size();
        m_samples.resize(before + static_cast<std::size_t>(room));
        auto *output = reinterpret_cast<std::uint8_t *>(m_samples.data() + before);
        const int written
            = swr_convert(m_resampler.get(), &output, room, const_cast<const std::uint8_t **>(input), count);
        m_samples.resize(before + static_cast<std::size_t>(std::max(written, 0)));
    }

    std::vector<float> &m_samples;
    std::unique_ptr<SwrContext, ResamplerFreer> m_resampler;
    AVChannelLayout m_layout {};
    int m_format = -1;
    int m_rate = 0;
};

// Room for the duration the file announces, so the samples are not copied again and again while they grow (each
// copy touches fresh pages). Reserving only claims address space; the bound keeps a false duration harmless.
std::size_t expectedSampleCount(const AVFormatContext &format, const AVStream &stream)
{
    constexpr double kMaxReservedSeconds = 20 * 60;
    double seconds = 0;
    if (stream.duration > 0)
        seconds = double(stream.duration) * av_q2d(stream.time_base);
    else if (format.duration > 0)
        seconds = double(format.duration) / AV_TIME_BASE;
    if (!(seconds > 0))
        return 0;
    return static_cast<std::size_t>((std::min(seconds, kMaxReservedSeconds) + 1) * AudioFileDecoder::kSampleRate);
}

void receiveFrames(AVCodecContext &codec, AVFrame &frame, MonoResampler &resampler)
{
    while (avcodec_receive_frame(&codec, &frame) == 0) {
        resampler.append(frame);
        av_frame_unref(&frame);
    }
}
} // namespace

std::vector<float> AudioFileDecoder::decodeTo16kMono(
    const std::filesystem::path &file, const std::function<bool()> &cancelled)
{
    av_log_set_level(AV_LOG_ERROR);
    // A file that cannot be opened has no track to read, as far as the caller is concerned.
    AVFormatContext *opened = nullptr;
    if (avformat_open_input(&opened, file.c_str(), nullptr, nullptr) < 0)
        throw VospelError(VospelAsrTexts::noAudioTrack);
    const std::unique_ptr<AVFormatContext, FormatCloser> format(opened);
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        throw VospelError(VospelAsrTexts::noAudioTrack);

    const AVStream *stream = nullptr;
    for (unsigned i = 0; i < format->nb_streams && !stream; ++i) {
        if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            stream = format->streams[i];
    }
    if (!stream)
        throw VospelError(VospelAsrTexts::noAudioTrack);

    const AVCodec *codecType = avcodec_find_decoder(stream->codecpar->codec_id);
    const std::unique_ptr<AVCodecContext, CodecFreer> codec(codecType ? avcodec_alloc_context3(codecType) : nullptr);
    if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0)
        throw VospelError(VospelAsrTexts::readerNotStarted);
    if (avcodec_open2(codec.get(), codecType, nullptr) < 0)
        throw VospelError(VospelAsrTexts::unreadableAudio);

    const std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    const std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    if (!packet || !frame)
        throw VospelError(VospelAsrTexts::readerNotStarted);

    std::vector<float> samples;
    samples.reserve(expectedSampleCount(*format, *stream));
    MonoResampler resampler(samples);
    for (;;) {
        if (cancelled && cancelled())
            throw VospelError(VospelAsrTexts::cancelled);
        if (av_read_frame(format.get(), packet.get()) < 0)
            break; // the end, or a read failure: the samples so far stand
        if (packet->stream_index == stream->index && avcodec_send_packet(codec.get(), packet.get()) >= 0)
            receiveFrames(*codec, *frame, resampler);
        av_packet_unref(packet.get());
    }
    if (avcodec_send_packet(codec.get(), nullptr) >= 0)
        receiveFrames(*codec, *frame, resampler);
    resampler.flush();
    return samples;
}
