/*
 * Decodes a video stream, gives its frames new times, scales them to even sides and encodes them
 * as H.264 into an OutputFile. Each decoded frame is retimed, sent through the filter graph and
 * then held back until the next one arrives, because only that tells how long it is shown. The
 * constructor adds the output stream, so it must run before the output's begin, and finish must
 * follow the last packet to empty every stage in turn. Times stay in the input stream's time base
 * all the way to the encoder.
 */
#include "plugins/zelmora_video_translate_plugin/native/video_encoder.h"

#include "plugins/zelmora_video_translate_plugin/native/encoder_drain.h"
#include "plugins/zelmora_video_translate_plugin/native/filter_chain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace media {

namespace {
std::string ratio(AVRational value)
{
    return std::to_string(value.num) + "/" + std::to_string(value.den);
}
} // namespace

VideoEncoder::VideoEncoder(
    const AVStream &input, Codec decoder, Retiming retiming, double endSeconds, OutputFile &output)
    : m_input(input)
    , m_decoder(std::move(decoder))
    , m_retiming(std::move(retiming))
    , m_output(output)
    , m_filtered(makeFrame())
    , m_held(makeFrame())
    , m_packet(makePacket())
{
    const AVCodecParameters &source = *input.codecpar;
    // yuv420p wants even sides.
    const int width = source.width & ~1;
    // Clearing the lowest bit turns 855 into 854 and 1 into 0, which the next check refuses.
    const int height = source.height & ~1;
    if (width <= 0 || height <= 0)
        throw Error(errorText(AVERROR_INVALIDDATA));
    const AVCodec *x264 = avcodec_find_encoder_by_name("libx264");
    if (!x264)
        throw Error(errorText(AVERROR_ENCODER_NOT_FOUND));
    m_encoder.reset(avcodec_alloc_context3(x264));
    if (!m_encoder)
        throw Error(errorText(AVERROR(ENOMEM)));
    m_encoder->width = width;
    m_encoder->height = height;
    m_encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    m_encoder->sample_aspect_ratio = source.sample_aspect_ratio;
    // Retimed times are handed to the encoder unconverted, so a Retiming must answer in this time
    // base.
    m_encoder->time_base = input.time_base;
    const AVRational rate = input.avg_frame_rate.num > 0 ? input.avg_frame_rate : input.r_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        m_encoder->framerate = rate;
    // Must be set before the codec is opened: containers such as MP4 keep the H.264 parameter sets
    // in the header and not in the packets.
    if (m_output.context().oformat->flags & AVFMT_GLOBALHEADER)
        m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Without B-frames decoding order is presentation order: MP4 measures a track along decoding times, which
    // with reordering and retimed frame spacing would end the picture before its last frame is over.
    m_encoder->max_b_frames = 0;
    av_opt_set(m_encoder->priv_data, "crf", "20", 0);
    av_opt_set(m_encoder->priv_data, "preset", "veryfast", 0);
    check(avcodec_open2(m_encoder.get(), x264, nullptr));

    m_stream = &m_output.addStream();
    check(avcodec_parameters_from_context(m_stream->codecpar, m_encoder.get()));
    m_stream->time_base = m_encoder->time_base;
    m_stream->sample_aspect_ratio = m_encoder->sample_aspect_ratio;
    // The display matrix carries the rotation; the pixels stay as they are.
    std::size_t size = 0;
    if (const std::uint8_t *matrix = av_stream_get_side_data(&input, AV_PKT_DATA_DISPLAYMATRIX, &size)) {
        std::uint8_t *copy = av_stream_new_side_data(m_stream, AV_PKT_DATA_DISPLAYMATRIX, size);
        if (!copy)
            throw Error(errorText(AVERROR(ENOMEM)));
        std::memcpy(copy, matrix, size);
    }
    // For 10 s at 1/90000 this is 900000; frames at or past it are dropped, and the last kept
    // frame lasts until it.
    m_endPts = std::llround(endSeconds / av_q2d(m_encoder->time_base));
    buildFilters();
}

void VideoEncoder::buildFilters()
{
    m_graph.reset(avfilter_graph_alloc());
    if (!m_graph)
        throw Error(errorText(AVERROR(ENOMEM)));
    const AVCodecParameters &source = *m_input.codecpar;
    const AVRational aspect = source.sample_aspect_ratio.num > 0 ? source.sample_aspect_ratio : AVRational {1, 1};
    const char *format = av_get_pix_fmt_name(
        m_decoder.context().pix_fmt != AV_PIX_FMT_NONE ? m_decoder.context().pix_fmt : AVPixelFormat(source.format));
    if (!format)
        throw Error(errorText(AVERROR_INVALIDDATA));
    const std::string sourceArgs = "video_size=" + std::to_string(source.width) + "x" + std::to_string(source.height)
        + ":pix_fmt=" + format + ":time_base=" + ratio(m_input.time_base) + ":pixel_aspect=" + ratio(aspect);
    check(avfilter_graph_create_filter(
        &m_source, avfilter_get_by_name("buffer"), "in", sourceArgs.c_str(), nullptr, m_graph.get()));
    check(avfilter_graph_create_filter(
        &m_sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, m_graph.get()));
    // Integers only: FFmpeg reads decimals in the C library's locale, which the program sets from the user's.
    const std::string chain
        = "scale=" + std::to_string(m_encoder->width) + ":" + std::to_string(m_encoder->height) + ",format=yuv420p";

    linkFilterChain(*m_graph, m_source, m_sink, chain);
}

void VideoEncoder::feed(const AVPacket &packet)
{
    m_decoder.feed(packet, [this](AVFrame &frame) { takeDecoded(frame); });
}

void VideoEncoder::takeDecoded(AVFrame &frame)
{
    // FFmpeg's estimate can fill in where a frame carries no presentation time of its own.
    frame.pts = frame.best_effort_timestamp;
    if (frame.pts == AV_NOPTS_VALUE)
        return;
    // The output time is set before the filters, which only scale and convert.
    frame.pts = m_retiming ? m_retiming(frame.pts) : frame.pts;
    pushFiltered(&frame);
}

void VideoEncoder::pushFiltered(AVFrame *frame)
{
    // The reference is kept because StreamDecoder releases the frame itself. A null frame tells
    // the graph that the input has ended.
    check(av_buffersrc_add_frame_flags(m_source, frame, AV_BUFFERSRC_FLAG_KEEP_REF));
    while (true) {
        const int status = av_buffersink_get_frame(m_sink, m_filtered.get());
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
            return;
        check(status);
        const std::int64_t pts = m_filtered->pts;
        // Squeezing may round two frames onto one time: the later one goes.
        if (pts == AV_NOPTS_VALUE || (m_lastPts != AV_NOPTS_VALUE && pts <= m_lastPts) || pts >= m_endPts) {
            av_frame_unref(m_filtered.get());
            continue;
        }
        m_lastPts = pts;
        if (m_holding) {
            // Frames at 0, 3000 and 7500 give the first 3000 and the second 4500. Lengths are
            // filed under the frame's time, which strictly rises and so is unique, because the
            // encoder may hand packets out later than the frames went in.
            m_durations[m_held->pts] = pts - m_held->pts;
            encode(m_held.get());
            av_frame_unref(m_held.get());
        }
        av_frame_move_ref(m_held.get(), m_filtered.get());
        m_holding = true;
    }
}

void VideoEncoder::encode(AVFrame *frame)
{
    // A decoded frame can carry its source's picture type, which x264 would otherwise take as a
    // demand for that type.
    if (frame)
        frame->pict_type = AV_PICTURE_TYPE_NONE;
    check(avcodec_send_frame(m_encoder.get(), frame));
    drainEncoder();
}

void VideoEncoder::drainEncoder()
{
    media::drainEncoder(*m_encoder, *m_packet, *m_stream, m_output, m_writtenSeconds, [this](AVPacket &packet) {
        if (const auto found = m_durations.find(packet.pts); found != m_durations.end()) {
            packet.duration = found->second;
            m_durations.erase(found);
        }
    });
}

// The order follows the pipeline: decoder, filters, held frame, encoder. Flushing a later stage
// first would shut out frames still to come from an earlier one.
void VideoEncoder::finish()
{
    m_decoder.finish([this](AVFrame &frame) { takeDecoded(frame); });
    pushFiltered(nullptr);
    if (m_holding) {
        // With no next frame to measure by, the last one is shown up to m_endPts: at 7500 with an
        // end of 9000 it lasts 1500.
        m_durations[m_held->pts] = std::max<std::int64_t>(m_endPts - m_held->pts, 1);
        encode(m_held.get());
        av_frame_unref(m_held.get());
        m_holding = false;
    }
    encode(nullptr);
}

} // namespace media
