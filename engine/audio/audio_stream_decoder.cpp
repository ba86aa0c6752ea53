/*
 * Decodes the first audio track of a file and passes it on as 16 kHz mono samples through
 * callbacks. Packets go from the demuxer to the codec, its frames to MonoResampler, and the
 * resampled bytes to the caller after each packet. At the end the codec is drained first and the
 * resampler second, because the codec's last frames still have to pass through the resampler. The
 * handles own the FFmpeg objects, so an exception from a callback frees them too.
 */
#include "engine/audio/audio_stream_decoder.h"

#include "engine/audio/ffmpeg_handles.h"

#include <algorithm>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {
struct ResamplerFreer {
    void operator()(SwrContext *context) const { swr_free(&context); }
};

using Failure = AudioStreamDecoder::Failure;

// Converts decoded frames to 16 kHz mono, rebuilding the resampler when the input's format changes. The output
// collects in one buffer that the caller empties after each packet, so it never holds more than a packet's worth.
class MonoResampler {
public:
    MonoResampler(AVSampleFormat output, int bytesPerSample)
        : m_output(output)
        , m_bytesPerSample(bytesPerSample)
    {
    }
    ~MonoResampler() { av_channel_layout_uninit(&m_layout); }

    void append(const AVFrame &frame)
    {
        // m_layout holds the layout as the last opened frame gave it, so an unchanged stream
        // compares equal and keeps its resampler.
        if (!m_resampler || frame.format != m_format || frame.sample_rate != m_rate
            || av_channel_layout_compare(&frame.ch_layout, &m_layout) != 0) {
            // The old resampler's tail must come out before open replaces it, or those samples
            // would be lost at the change of format.
            flush();
            open(frame);
        }
        convert(frame.extended_data, frame.nb_samples);
    }

    // Hands out what the resampler still holds.
    void flush()
    {
        // A null input makes swr_convert hand out its delayed samples; before the first frame
        // there is no resampler to drain.
        if (m_resampler)
            convert(nullptr, 0);
    }

    std::vector<std::uint8_t> &buffer() { return m_buffer; }

private:
    void open(const AVFrame &frame)
    {
        if (frame.sample_rate < AudioStreamDecoder::kMinInputRate
            || frame.sample_rate > AudioStreamDecoder::kMaxInputRate)
            throw AudioStreamDecoder::Error(Failure::UnreadableAudio);
        av_channel_layout_uninit(&m_layout);
        // The resampler needs a known layout to mix down from, so the default one for the channel
        // count stands in: two unspecified channels are taken as stereo.
        if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&frame.ch_layout) == 0)
            av_channel_layout_default(&m_layout, std::max(frame.ch_layout.nb_channels, 1));
        else
            av_channel_layout_copy(&m_layout, &frame.ch_layout);
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        SwrContext *made = nullptr;
        if (swr_alloc_set_opts2(&made, &mono, m_output, AudioStreamDecoder::kSampleRate, &m_layout,
                static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr)
                < 0
            || swr_init(made) < 0) {
            // Both failures end here: made is null if the allocation failed, and swr_free accepts
            // that.
            swr_free(&made);
            throw AudioStreamDecoder::Error(Failure::ReaderNotStarted);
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
        // This is an upper bound, not the exact count. The buffer grows by it and is then cut to
        // what was written: with 16-bit output, room for 1100 samples adds 2200 bytes, and 1024
        // written samples keep 2048 of them.
        const int room = swr_get_out_samples(m_resampler.get(), count);
        if (room <= 0)
            return;
        const std::size_t before = m_buffer.size();
        m_buffer.resize(before + std::size_t(room) * std::size_t(m_bytesPerSample));
        std::uint8_t *output = m_buffer.data() + before;
        const int written
            = swr_convert(m_resampler.get(), &output, room, const_cast<const std::uint8_t **>(input), count);
        // A negative result counts as zero samples, which restores the buffer to its earlier size.
        m_buffer.resize(before + std::size_t(std::max(written, 0)) * std::size_t(m_bytesPerSample));
    }

    const AVSampleFormat m_output;
    const int m_bytesPerSample;
    std::vector<std::uint8_t> m_buffer;
    std::unique_ptr<SwrContext, ResamplerFreer> m_resampler;
    AVChannelLayout m_layout {};
    int m_format = -1;
    int m_rate = 0;
};

// The samples the file announces, so a caller can make room once. The bound keeps a false duration harmless.
std::size_t announcedSampleCount(const AVFormatContext &format, const AVStream &stream)
{
    constexpr double kMaxAnnouncedSeconds = 20 * 60;
    double seconds = 0;
    // The stream's own duration is in its time base and comes first; the container's, in
    // AV_TIME_BASE units, is the fallback.
    if (stream.duration > 0)
        seconds = double(stream.duration) * av_q2d(stream.time_base);
    else if (format.duration > 0)
        seconds = double(format.duration) / AV_TIME_BASE;
    // Written as a negation so that NaN also ends here.
    if (!(seconds > 0))
        return 0;
    // The extra second leaves room for a slightly short announcement: 10 s gives 11 * 16000 =
    // 176000 samples, and an hour is cut to 1200 s, giving 19216000.
    return static_cast<std::size_t>((std::min(seconds, kMaxAnnouncedSeconds) + 1) * AudioStreamDecoder::kSampleRate);
}

void receiveFrames(AVCodecContext &codec, AVFrame &frame, MonoResampler &resampler)
{
    // One packet may yield no frame or several. The loop ends on the first non-zero result,
    // whether the codec wants more input, is finished or failed.
    while (avcodec_receive_frame(&codec, &frame) == 0) {
        resampler.append(frame);
        av_frame_unref(&frame);
    }
}

void handOut(MonoResampler &resampler, const AudioStreamDecoder::Callbacks &callbacks)
{
    std::vector<std::uint8_t> &buffer = resampler.buffer();
    if (buffer.empty())
        return;
    if (callbacks.samples)
        callbacks.samples(buffer);
    // Cleared even without a samples callback, so the buffer cannot grow over the whole file; its
    // capacity stays for the next packet.
    buffer.clear();
}
} // namespace

AudioStreamDecoder::Ending AudioStreamDecoder::decode(
    const std::filesystem::path &file, SampleFormat sampleFormat, const Callbacks &callbacks)
{
    av_log_set_level(AV_LOG_ERROR);
    // A file that cannot be opened has no track to read, as far as the caller is concerned.
    AVFormatContext *opened = nullptr;
    if (avformat_open_input(&opened, file.c_str(), nullptr, nullptr) < 0)
        throw Error(Failure::NoAudioTrack);
    // Ownership starts only after a successful open, since avformat_open_input frees the context
    // itself when it fails.
    const ffmpegHandles::Input format(opened);
    // Reading straight through never seeks: the seek index that some demuxers build as they read (up to 1 MiB)
    // would only make memory grow with the length of the file.
    format->max_index_size = 1 << 14;
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        throw Error(Failure::NoAudioTrack);

    const AVStream *stream = nullptr;
    for (unsigned i = 0; i < format->nb_streams && !stream; ++i) {
        if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            stream = format->streams[i];
    }
    if (!stream)
        throw Error(Failure::NoAudioTrack);

    const AVCodec *codecType = avcodec_find_decoder(stream->codecpar->codec_id);
    // An unknown codec leaves this null, so the check below covers both a missing decoder and a
    // failed allocation.
    const ffmpegHandles::Codec codec(codecType ? avcodec_alloc_context3(codecType) : nullptr);
    if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0)
        throw Error(Failure::ReaderNotStarted);
    if (avcodec_open2(codec.get(), codecType, nullptr) < 0)
        throw Error(Failure::UnreadableAudio);

    const ffmpegHandles::Packet packet(av_packet_alloc());
    const ffmpegHandles::Frame frame(av_frame_alloc());
    if (!packet || !frame)
        throw Error(Failure::ReaderNotStarted);

    if (callbacks.expectedSamples)
        callbacks.expectedSamples(announcedSampleCount(*format, *stream));
    const bool isFloat = sampleFormat == SampleFormat::Float32;
    MonoResampler resampler(isFloat ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16, isFloat ? 4 : 2);
    Ending ending = Ending::Completed;
    for (;;) {
        if (callbacks.checkpoint)
            callbacks.checkpoint();
        const int read = av_read_frame(format.get(), packet.get());
        if (read < 0) {
            // A read error only changes the ending; the draining below still runs, so sound
            // decoded up to that point is handed out.
            if (read != AVERROR_EOF)
                ending = Ending::ReadFailed;
            break;
        }
        // Packets of other streams are read and dropped, as the demuxer delivers them interleaved.
        if (packet->stream_index == stream->index && avcodec_send_packet(codec.get(), packet.get()) >= 0)
            receiveFrames(*codec, *frame, resampler);
        av_packet_unref(packet.get());
        handOut(resampler, callbacks);
    }
    // A null packet switches the decoder to draining, which releases the frames it held back for
    // reordering or delay.
    if (avcodec_send_packet(codec.get(), nullptr) >= 0)
        receiveFrames(*codec, *frame, resampler);
    resampler.flush();
    handOut(resampler, callbacks);
    return ending;
}
