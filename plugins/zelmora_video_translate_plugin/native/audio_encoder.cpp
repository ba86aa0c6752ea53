#include "plugins/zelmora_video_translate_plugin/native/audio_encoder.h"

#include "plugins/zelmora_video_translate_plugin/native/encoder_drain.h"
#include "plugins/zelmora_video_translate_plugin/native/filter_chain.h"
#include "plugins/zelmora_video_translate_plugin/native/video_translate_texts.h"

#include <algorithm>
#include <cmath>
#include <string>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace media {

namespace {
// Well above any real recording (studio files go to 768 kHz).
constexpr int kMostSampleRate = 1'536'000;
// Below this no file holds sound, and resampling a claimed 1 Hz to 48 kHz multiplies every sample 48,000 times.
constexpr int kLeastSampleRate = 1'000;

int aacRate(int wanted)
{
    static constexpr int kRates[]
        = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
    return std::find(std::begin(kRates), std::end(kRates), wanted) != std::end(kRates) ? wanted : 48000;
}

std::string layoutName(const AVChannelLayout &layout)
{
    char name[128] = {};
    av_channel_layout_describe(&layout, name, sizeof name);
    return name;
}

// The frame's channel layout, or the usual one for its channel count when the decoder gave none.
void effectiveLayout(const AVFrame &frame, AVChannelLayout &layout)
{
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&frame.ch_layout) == 0)
        av_channel_layout_default(&layout, std::max(frame.ch_layout.nb_channels, 1));
    else
        av_channel_layout_copy(&layout, &frame.ch_layout);
}
// Samples past full scale are clipped and those that are no number silenced: a damaged packet can decode to
// values like 1e18 or NaN, on which AAC's quantiser searches for minutes or refuses the stream.
void clampSamples(AVFrame &frame)
{
    const int channels = frame.ch_layout.nb_channels;
    for (int channel = 0; channel < channels; ++channel) {
        float *samples = reinterpret_cast<float *>(frame.extended_data[channel]);
        for (int at = 0; at < frame.nb_samples; ++at) {
            const float sample = samples[at];
            samples[at] = std::isfinite(sample) ? std::clamp(sample, -1.0f, 1.0f) : 0.0f;
        }
    }
}
} // namespace

AudioEncoder::AudioEncoder(const AVStream &input, Codec decoder, const AudioTarget &target, OutputFile &output)
    : m_input(input)
    , m_decoder(std::move(decoder))
    , m_target(target)
    , m_output(output)
    , m_filtered(makeFrame())
    , m_packet(makePacket())
{
    const auto fail = [this](int code) {
        throw Error(m_target.encoderMissingText ? m_target.encoderMissingText : errorText(code));
    };
    const AVCodec *aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!aac)
        fail(AVERROR_ENCODER_NOT_FOUND);
    m_encoder.reset(avcodec_alloc_context3(aac));
    if (!m_encoder)
        fail(AVERROR(ENOMEM));
    const int sourceChannels = std::max(m_decoder.context().ch_layout.nb_channels, 1);
    const int channels = m_target.channels > 0 ? m_target.channels : std::min(sourceChannels, 2);
    av_channel_layout_default(&m_encoder->ch_layout, channels);
    m_encoder->sample_rate = aacRate(m_target.sampleRate > 0 ? m_target.sampleRate : m_decoder.context().sample_rate);
    m_encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    m_encoder->bit_rate = m_target.bitRatePerChannel * channels;
    m_encoder->time_base = AVRational {1, m_encoder->sample_rate};
    if (m_output.context().oformat->flags & AVFMT_GLOBALHEADER)
        m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int status = avcodec_open2(m_encoder.get(), aac, nullptr); status < 0)
        fail(status);
    m_stream = &m_output.addStream();
    check(avcodec_parameters_from_context(m_stream->codecpar, m_encoder.get()));
    m_stream->time_base = m_encoder->time_base;
}

AudioEncoder::~AudioEncoder()
{
    av_channel_layout_uninit(&m_graphLayout);
}

void AudioEncoder::buildFilters(const AVFrame &first)
{
    // A file may claim any rate; resampling from billions of samples a second, or to 48 kHz from one, would take
    // gigabytes.
    if (first.sample_rate < kLeastSampleRate || first.sample_rate > kMostSampleRate)
        throw Error(videoTranslateTexts::audioUnreadable);
    m_graph.reset(avfilter_graph_alloc());
    if (!m_graph)
        throw Error(errorText(AVERROR(ENOMEM)));
    av_channel_layout_uninit(&m_graphLayout);
    effectiveLayout(first, m_graphLayout);
    m_graphRate = first.sample_rate;
    m_graphFormat = first.format;
    // Integers only, here and below: FFmpeg reads decimals in the C library's locale, which the program sets from
    // the user's (a decimal comma in Kazakh and Russian).
    const std::string sourceArgs = "time_base=" + std::to_string(m_input.time_base.num) + "/"
        + std::to_string(m_input.time_base.den) + ":sample_rate=" + std::to_string(first.sample_rate) + ":sample_fmt="
        + av_get_sample_fmt_name(AVSampleFormat(first.format)) + ":channel_layout=" + layoutName(m_graphLayout);
    check(avfilter_graph_create_filter(
        &m_source, avfilter_get_by_name("abuffer"), "in", sourceArgs.c_str(), nullptr, m_graph.get()));
    check(avfilter_graph_create_filter(
        &m_sink, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr, m_graph.get()));

    const std::string rate = std::to_string(m_encoder->sample_rate);
    const std::string channels = layoutName(m_encoder->ch_layout);
    std::string chain;
    if (const std::int64_t start = av_rescale_q(m_target.startUs, AV_TIME_BASE_Q, m_input.time_base); start != 0)
        chain += "asetpts=PTS-" + std::to_string(start) + ",";
    if (m_target.endUs)
        chain += "atrim=end=" + std::to_string(*m_target.endUs) + "us,";
    chain += "aresample=" + rate;
    if (m_target.through16Bit)
        chain += ",aformat=sample_fmts=s16:channel_layouts=" + channels;
    chain += ",aformat=sample_fmts=fltp:sample_rates=" + rate + ":channel_layouts=" + channels;

    linkFilterChain(*m_graph, m_source, m_sink, chain);
    // The encoder takes whole frames of its own size.
    if (!(m_encoder->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
        av_buffersink_set_frame_size(m_sink, m_encoder->frame_size);
}

bool AudioEncoder::fitsFilters(const AVFrame &frame) const
{
    AVChannelLayout layout {};
    effectiveLayout(frame, layout);
    const bool same = frame.sample_rate == m_graphRate && frame.format == m_graphFormat
        && av_channel_layout_compare(&layout, &m_graphLayout) == 0;
    av_channel_layout_uninit(&layout);
    return same;
}

void AudioEncoder::feed(const AVPacket &packet)
{
    m_decoder.feed(packet, [this](AVFrame &frame) { takeDecoded(frame); });
}

void AudioEncoder::takeDecoded(AVFrame &frame)
{
    if (frame.sample_rate <= 0 || frame.nb_samples <= 0)
        return; // nothing to hear, and no length to count
    frame.pts = frame.best_effort_timestamp;
    if (frame.pts == AV_NOPTS_VALUE)
        frame.pts
            = m_nextPts != AV_NOPTS_VALUE ? m_nextPts : (m_input.start_time != AV_NOPTS_VALUE ? m_input.start_time : 0);
    m_nextPts = frame.pts + av_rescale_q(frame.nb_samples, AVRational {1, frame.sample_rate}, m_input.time_base);
    if (m_graph && !fitsFilters(frame))
        drainFilters();
    if (!m_graph)
        buildFilters(frame);
    pushFiltered(&frame);
}

void AudioEncoder::drainFilters()
{
    check(av_buffersrc_add_frame_flags(m_source, nullptr, 0));
    const bool wholeFrames = !(m_encoder->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
    while (true) {
        const int status = av_buffersink_get_frame(m_sink, m_filtered.get());
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
            break;
        check(status);
        // The last few milliseconds before the change go: a short frame would end the encoder's stream.
        if (wholeFrames && m_filtered->nb_samples < m_encoder->frame_size) {
            av_frame_unref(m_filtered.get());
            continue;
        }
        encodeFiltered();
    }
    m_graph.reset();
    m_source = nullptr;
    m_sink = nullptr;
}

void AudioEncoder::pushFiltered(AVFrame *frame)
{
    if (!m_graph)
        return; // nothing was ever decoded
    check(av_buffersrc_add_frame_flags(m_source, frame, AV_BUFFERSRC_FLAG_KEEP_REF));
    while (true) {
        const int status = av_buffersink_get_frame(m_sink, m_filtered.get());
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
            break;
        check(status);
        encodeFiltered();
    }
}

void AudioEncoder::encodeFiltered()
{
    m_filtered->pts = av_rescale_q(m_filtered->pts, av_buffersink_get_time_base(m_sink), m_encoder->time_base);
    // Never before the end of what the encoder has: a new conversion (or a source's times) may step back a little.
    if (m_encoderNextPts != AV_NOPTS_VALUE && m_filtered->pts < m_encoderNextPts)
        m_filtered->pts = m_encoderNextPts;
    m_encoderNextPts = m_filtered->pts + m_filtered->nb_samples; // the encoder counts in samples
    // The chain ends in planar floats, one plane a channel; the planes may still be shared with the decoder's.
    check(av_frame_make_writable(m_filtered.get()));
    clampSamples(*m_filtered);
    const int sent = avcodec_send_frame(m_encoder.get(), m_filtered.get());
    av_frame_unref(m_filtered.get());
    check(sent);
    drainEncoder();
}

void AudioEncoder::drainEncoder()
{
    media::drainEncoder(*m_encoder, *m_packet, *m_stream, m_output, m_writtenSeconds);
}

void AudioEncoder::finish()
{
    m_decoder.finish([this](AVFrame &frame) { takeDecoded(frame); });
    pushFiltered(nullptr);
    check(avcodec_send_frame(m_encoder.get(), nullptr));
    drainEncoder();
}

} // namespace media
