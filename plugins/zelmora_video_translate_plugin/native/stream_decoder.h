#pragma once

#include "plugins/zelmora_video_translate_plugin/native/media_handles.h"

#include <functional>

// Decodes one input stream packet by packet for an encoder. A damaged packet or frame is skipped, as players do;
// only a broken decoder ends the operation.
namespace media {

class StreamDecoder {
public:
    // Takes each decoded frame; the frame is unreferenced once it returns.
    using FrameSink = std::function<void(AVFrame &frame)>;

    explicit StreamDecoder(Codec decoder);

    const AVCodecContext &context() const { return *m_decoder; }
    // Gives the frames the packet completes to sink.
    void feed(const AVPacket &packet, const FrameSink &sink);
    // Gives the frames the decoder still holds to sink.
    void finish(const FrameSink &sink);

private:
    void receive(const FrameSink &sink);

    Codec m_decoder;
    Frame m_frame;
};

} // namespace media
