/*
 * Wraps FFmpeg's send-and-receive decoding: after each packet the decoder is drained until it asks
 * for more, so the next send finds room. A null packet at the end starts the flush, after which no
 * more packets can be fed.
 */
#include "plugins/zelmora_video_translate_plugin/native/stream_decoder.h"

namespace media {

StreamDecoder::StreamDecoder(Codec decoder)
    : m_decoder(std::move(decoder))
    , m_frame(makeFrame())
{
}

void StreamDecoder::feed(const AVPacket &packet, const FrameSink &sink)
{
    const int status = avcodec_send_packet(m_decoder.get(), &packet);
    if (status < 0 && status != AVERROR_INVALIDDATA)
        check(status);
    receive(sink);
}

void StreamDecoder::finish(const FrameSink &sink)
{
    const int status = avcodec_send_packet(m_decoder.get(), nullptr);
    if (status < 0 && status != AVERROR_EOF)
        check(status);
    receive(sink);
}

void StreamDecoder::receive(const FrameSink &sink)
{
    while (true) {
        const int status = avcodec_receive_frame(m_decoder.get(), m_frame.get());
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
            return;
        // Skips just this frame; later ones can still come out.
        if (status == AVERROR_INVALIDDATA)
            continue;
        check(status);
        sink(*m_frame);
        av_frame_unref(m_frame.get());
    }
}

} // namespace media
