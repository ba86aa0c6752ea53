/*
 * Moves the packets an encoder has finished into the output file until it asks for more input or
 * has ended.
 */
#include "plugins/zelmora_video_translate_plugin/native/encoder_drain.h"

#include <algorithm>

namespace media {

void drainEncoder(AVCodecContext &encoder, AVPacket &packet, AVStream &stream, OutputFile &output,
    double &writtenSeconds, const std::function<void(AVPacket &)> &prepare)
{
    while (true) {
        const int status = avcodec_receive_packet(&encoder, &packet);
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
            return;
        check(status);
        if (prepare)
            prepare(packet);
        packet.stream_index = stream.index;
        av_packet_rescale_ts(&packet, encoder.time_base, stream.time_base);
        // Read before the write, which takes over the packet's data and blanks it. The maximum
        // keeps the end from falling back when packets come out of pts order.
        if (packet.pts != AV_NOPTS_VALUE)
            writtenSeconds = std::max(writtenSeconds, double(packet.pts + packet.duration) * av_q2d(stream.time_base));
        output.write(packet);
    }
}

} // namespace media
