#pragma once

#include "plugins/zelmora_video_translate_plugin/native/media_io.h"
#include "plugins/zelmora_video_translate_plugin/native/stream_decoder.h"

#include <optional>

// Decodes one audio stream, converts it through libswresample and encodes AAC into an output stream. A stream
// whose rate, sample format or channel layout changes on the way gets a new conversion from there on; frames
// without a time follow the one before them.
namespace media {

struct AudioTarget {
    int sampleRate = 0; // 0: the source's, where AAC takes it
    int channels = 0; // 0: the source's, at most two
    std::int64_t bitRatePerChannel = 64000;
    // Rounded through 16-bit samples first, as speech-grade output is.
    bool through16Bit = false;
    // The source time taken as 0, and the output time from which sound is dropped, in microseconds.
    std::int64_t startUs = 0;
    std::optional<std::int64_t> endUs;
    // The answer when no AAC encoder opens; FFmpeg's text when none is given.
    const char *encoderMissingText = nullptr;
};

class AudioEncoder {
public:
    // Adds the output stream; call before the output's header is written.
    AudioEncoder(const AVStream &input, Codec decoder, const AudioTarget &target, OutputFile &output);
    ~AudioEncoder();
    AudioEncoder(const AudioEncoder &) = delete;
    AudioEncoder &operator=(const AudioEncoder &) = delete;

    void feed(const AVPacket &packet);
    // Drains the decoder, the filters and the encoder.
    void finish();
    // The end, in seconds, of what was written so far.
    double writtenSeconds() const { return m_writtenSeconds; }

private:
    void buildFilters(const AVFrame &first);
    // The frames the conversion still holds, as far as they fill whole encoder frames: a short one may only end
    // the stream.
    void drainFilters();
    // Whether the conversion was built for frames like this one.
    bool fitsFilters(const AVFrame &frame) const;
    void pushFiltered(AVFrame *frame);
    void encodeFiltered();
    void drainEncoder();
    void takeDecoded(AVFrame &frame);

    const AVStream &m_input;
    StreamDecoder m_decoder;
    Codec m_encoder;
    AudioTarget m_target;
    OutputFile &m_output;
    AVStream *m_stream = nullptr;
    Graph m_graph;
    AVFilterContext *m_source = nullptr;
    AVFilterContext *m_sink = nullptr;
    Frame m_filtered;
    Packet m_packet;
    // What the conversion was built for.
    int m_graphRate = 0;
    int m_graphFormat = -1;
    AVChannelLayout m_graphLayout {};
    // The time the next frame starts at, for a frame that comes without one.
    std::int64_t m_nextPts = AV_NOPTS_VALUE;
    // Where the frames given to the encoder end, in its time base.
    std::int64_t m_encoderNextPts = AV_NOPTS_VALUE;
    double m_writtenSeconds = 0;
};

} // namespace media
