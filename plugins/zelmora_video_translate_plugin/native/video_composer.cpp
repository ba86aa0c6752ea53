// compose and remux: the dubbed sound laid under a video retimed along the dub's timeline.
#include "engine/private_temp_dir.h"
#include "plugins/zelmora_video_translate_plugin/native/media_operations.h"
#include "plugins/zelmora_video_translate_plugin/native/timeline_clock.h"
#include "plugins/zelmora_video_translate_plugin/native/video_encoder.h"
#include "plugins/zelmora_video_translate_plugin/native/video_translate_texts.h"

#include <QUuid>
#include <cmath>
#include <cstdio>
#include <optional>

namespace texts = videoTranslateTexts;

namespace mediaOperations {

namespace {
// The dubbed sound's packets, copied as they are from time 0 and cut where the picture ends.
class DubCopier {
public:
    // Adds its output stream here, so it must be built before the output's begin. The input is
    // moved in first, because m_source refers to a stream inside it.
    DubCopier(media::Input input, int audio, double endSeconds, media::OutputFile &output)
        : m_input(std::move(input))
        , m_source(*m_input->streams[audio])
        , m_endSeconds(endSeconds)
        , m_output(output)
        , m_packet(media::makePacket())
    {
        media::keepOnlyStreams(*m_input, {audio});
        m_stream = &output.addStream();
        media::check(avcodec_parameters_copy(m_stream->codecpar, m_source.codecpar));
        // The tag belongs to the source container; 0 lets the muxer choose its own.
        m_stream->codecpar->codec_tag = 0;
        m_stream->time_base = m_source.time_base;
    }

    // Copies what starts before until (seconds, in the output).
    void copyUntil(double until)
    {
        until = std::min(until, m_endSeconds);
        while (!m_done) {
            // A packet read on an earlier call but not yet due is still waiting in m_packet.
            if (!m_pending) {
                if (!media::readPacket(*m_input, *m_packet)) {
                    m_done = true;
                    return;
                }
                m_pending = true;
            }
            if (m_packet->pts == AV_NOPTS_VALUE || m_packet->stream_index != m_source.index) {
                av_packet_unref(m_packet.get());
                m_pending = false;
                continue;
            }
            const double at = double(m_packet->pts) * av_q2d(m_source.time_base);
            if (at >= m_endSeconds) {
                m_done = true;
                return;
            }
            // Not due yet: the packet stays pending, and a call with a later until tries it again.
            if (at >= until)
                return;
            // The last frame that crosses the end is shortened, so the track ends with the picture.
            const std::int64_t end = std::llround(m_endSeconds / av_q2d(m_source.time_base));
            // With an end of 2 s at 1/48000, end is 96000; a packet at 95232 lasting 1024 would
            // reach 96256 and is cut to 768.
            if (m_packet->duration > 0 && m_packet->pts + m_packet->duration > end)
                m_packet->duration = end - m_packet->pts;
            m_packet->stream_index = m_stream->index;
            // The muxer may have replaced the stream's time base when the header was written, so
            // the times are converted even though the two began equal.
            av_packet_rescale_ts(m_packet.get(), m_source.time_base, m_stream->time_base);
            m_output.write(*m_packet);
            m_pending = false;
        }
    }

private:
    media::Input m_input;
    const AVStream &m_source;
    const double m_endSeconds;
    media::OutputFile &m_output;
    AVStream *m_stream = nullptr;
    media::Packet m_packet;
    // True while m_packet holds a packet that is neither written nor dropped.
    bool m_pending = false;
    // Set at the end of the file or by the first packet at or past m_endSeconds; later calls then
    // do nothing.
    bool m_done = false;
};

// Removes the file at its path when it goes.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path)
        : m_path(std::move(path))
    {
    }
    ~TemporaryFile() { std::remove(m_path.c_str()); }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;
    const std::string &path() const { return m_path; }

private:
    std::string m_path;
};
} // namespace

// The planned length governs both tracks: it ends the pictures and cuts the sound. Encoder and
// copier both add their streams before begin writes the header.
void compose(const std::string &videoPath, const std::string &audioM4a, const std::string &outPath,
    const std::vector<TimelineSegment> &timeline, const std::atomic<bool> *stop)
{
    const media::Input input = media::openInput(videoPath, stop);
    const int video = media::firstStream(*input, AVMEDIA_TYPE_VIDEO);
    if (video < 0)
        throw media::Error(texts::noVideoTrack);
    media::keepOnlyStreams(*input, {video});
    const AVStream &stream = *input->streams[video];
    const double duration = media::streamSeconds(*input, stream);
    // Written this way round so that NaN is refused too.
    if (!(duration > 0))
        throw media::Error(texts::durationUnknown);
    const TimelineClock clock(planTimeline(timeline, std::llround(duration * 1e6)));
    const double length = double(clock.lengthUs()) / 1e6;
    const AVRational timeBase = stream.time_base;
    const std::int64_t start = stream.start_time == AV_NOPTS_VALUE ? 0 : stream.start_time;
    // Frame times are counted from the stream's first time, mapped in microseconds and given back
    // in the stream's time base, which the encoder shares. With 2 to 4 s stretched to 3 s, a
    // 1/1000 time base and start 0, pts 3000 becomes 3500. clock is held by reference and must
    // outlive the encoder.
    const media::Retiming retiming = [&clock, timeBase, start](std::int64_t pts) {
        const std::int64_t sourceUs = av_rescale_q(pts - start, timeBase, AVRational {1, 1'000'000});
        return av_rescale_q(clock.outputUs(sourceUs), AVRational {1, 1'000'000}, timeBase);
    };

    media::prepareOutputPath(outPath);
    media::OutputFile output(outPath, "mp4");
    media::VideoEncoder pictures(stream, media::openDecoder(stream), retiming, length, output);
    // A dub without sound gives a silent video.
    std::optional<DubCopier> dub;
    if (!audioM4a.empty()) {
        media::Input dubInput = media::openInput(audioM4a, stop);
        if (const int audio = media::firstStream(*dubInput, AVMEDIA_TYPE_AUDIO); audio >= 0)
            dub.emplace(std::move(dubInput), audio, length, output);
    }
    output.begin(true);
    const media::Packet packet = media::makePacket();
    while (media::readPacket(*input, *packet)) {
        if (packet->stream_index == video)
            pictures.feed(*packet);
        av_packet_unref(packet.get());
        // The sound follows the pictures written so far, which keeps the two tracks interleaved in
        // the file.
        if (dub)
            dub->copyUntil(pictures.writtenSeconds());
    }
    pictures.finish();
    if (dub)
        dub->copyUntil(length);
    output.finish();
}

void remux(const std::string &videoPath, const std::string &audioPath, const std::string &outPath,
    const std::vector<TimelineSegment> &timeline, const std::atomic<bool> *stop)
{
    const QString folder = privateTempDir();
    if (folder.isEmpty())
        throw media::Error(texts::exportFailed);
    // A fresh UUID in the name keeps simultaneous runs apart. The object lives until compose is
    // over, so the file is there for as long as it is read.
    const TemporaryFile dub((folder + QStringLiteral("/dub_")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".m4a"))
                                .toStdString());
    const bool sounded = exportAudioM4A(audioPath, dub.path(), stop);
    compose(videoPath, sounded ? dub.path() : std::string(), outPath, timeline, stop);
}

} // namespace mediaOperations
