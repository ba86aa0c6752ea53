#pragma once

#include "plugins/zelmora_video_translate_plugin/native/media_io.h"

#include <optional>

// Decodes one audio stream, converts it through libswresample and encodes AAC into an output stream.
namespace media {

struct AudioTarget {
    int sampleRate = 0; // 0: the source's, where AAC takes it
    int channels = 0; // 0: the source's, at most two
    std::int64_t bitRatePerChannel = 64000;
    // Rounded through 16-bit samples first, as speech-grade output is.
    bool through16Bit = false;
    // The source time taken as 0, and the output time from which sound is dropped.
    double startSeconds = 0;
    std::optional<double> endSeconds;
    // The answer when no AAC encoder opens; FFmpeg's text when none is given.
    const char *encoderMissingText = nullptr;
};

class AudioEncoder {
public:
    // Adds the output stream; call before the output's header is written.
    AudioEncoder(const AVStream &input, Codec decoder, const AudioTarget &target, OutputFile &output);

    void feed(const AVPacket &packet);
    // Drains the decoder, the filters and the encoder.
    void finish();
    // The end, in seconds, of what was written so far.
    double writtenSeconds() const { return m_writtenSeconds; }

private:
    void buildFilters(const AVFrame &first);
    void pushFiltered(AVFrame *frame);
    void drainEncoder();
    void receiveDecoded();

    const AVStream &m_input;
    Codec m_decoder;
    Codec m_encoder;
    AudioTarget m_target;
    OutputFile &m_output;
    AVStream *m_stream = nullptr;
    Graph m_graph;
    AVFilterContext *m_source = nullptr;
    AVFilterContext *m_sink = nullptr;
    Frame m_frame;
    Frame m_filtered;
    Packet m_packet;
    double m_writtenSeconds = 0;
};

} // namespace media
