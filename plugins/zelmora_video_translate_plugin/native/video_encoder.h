#pragma once

#include "plugins/zelmora_video_translate_plugin/native/media_io.h"
#include "plugins/zelmora_video_translate_plugin/native/stream_decoder.h"

#include <functional>
#include <map>

// Decodes one video stream, gives each frame its output time, scales it and encodes H.264 (libx264, CRF 20, preset
// veryfast, yuv420p) into an output stream, keeping the source's display rotation.
namespace media {

// A frame's output time from its source time, both in the input stream's time base.
using Retiming = std::function<std::int64_t(std::int64_t pts)>;

class VideoEncoder {
public:
    // endSeconds: where the picture ends in the output; frames from there on are dropped and the last one lasts up
    // to it. Adds the output stream; call before the header is written.
    VideoEncoder(const AVStream &input, Codec decoder, Retiming retiming, double endSeconds, OutputFile &output);

    void feed(const AVPacket &packet);
    void finish();
    // The output time, in seconds, reached so far.
    double writtenSeconds() const { return m_writtenSeconds; }

private:
    void buildFilters();
    void takeDecoded(AVFrame &frame);
    void pushFiltered(AVFrame *frame);
    void encode(AVFrame *frame);
    void drainEncoder();

    const AVStream &m_input;
    StreamDecoder m_decoder;
    Codec m_encoder;
    Retiming m_retiming;
    OutputFile &m_output;
    AVStream *m_stream = nullptr;
    Graph m_graph;
    AVFilterContext *m_source = nullptr;
    AVFilterContext *m_sink = nullptr;
    Frame m_filtered;
    Frame m_held; // the last filtered frame: its duration is known when the next one comes
    bool m_holding = false;
    std::int64_t m_lastPts = AV_NOPTS_VALUE;
    std::int64_t m_endPts = 0;
    std::map<std::int64_t, std::int64_t> m_durations; // by pts, for the packets the encoder gives back
    Packet m_packet;
    double m_writtenSeconds = 0;
};

} // namespace media
