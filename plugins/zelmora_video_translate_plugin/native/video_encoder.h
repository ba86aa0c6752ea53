#pragma once

#include "plugins/zelmora_video_translate_plugin/native/media_io.h"

#include <map>
#include <string>

// Decodes one video stream, runs it through a filter chain (retiming, trimming) and encodes H.264 (libx264, CRF 20,
// preset veryfast, yuv420p) into an output stream, keeping the source's display rotation.
namespace media {

class VideoEncoder {
public:
    // filters: the chain before scaling and pixel conversion ("" for none). endSeconds: where the picture ends in
    // the output, so that the last frame lasts up to it. Adds the output stream; call before the header is written.
    VideoEncoder(const AVStream &input, Codec decoder, std::string filters, double endSeconds, OutputFile &output);

    void feed(const AVPacket &packet);
    void finish();
    // The output time, in seconds, reached so far.
    double writtenSeconds() const { return m_writtenSeconds; }

private:
    void buildFilters();
    void receiveDecoded();
    void pushFiltered(AVFrame *frame);
    void encode(AVFrame *frame);
    void drainEncoder();

    const AVStream &m_input;
    Codec m_decoder;
    Codec m_encoder;
    std::string m_filters;
    OutputFile &m_output;
    AVStream *m_stream = nullptr;
    Graph m_graph;
    AVFilterContext *m_source = nullptr;
    AVFilterContext *m_sink = nullptr;
    Frame m_frame;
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
