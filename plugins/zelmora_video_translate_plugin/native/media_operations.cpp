/*
 * Runs media jobs, each to its end in one call: measuring a file, pulling out its sound, cutting
 * it short or shrinking its sound. The writing jobs share one path: open the input, pick streams,
 * have the demuxer skip the rest, build the encoders on an OutputFile, then begin, feed packets,
 * finish the encoders and finish the output. The encoders must exist before begin, since the
 * container's header lists its streams, and must finish before the output does, since they still
 * hold frames. A throw on the way leaves the OutputFile unfinished, so its partial file is
 * removed.
 */
#include "plugins/zelmora_video_translate_plugin/native/media_operations.h"

#include "plugins/zelmora_video_translate_plugin/native/audio_encoder.h"
#include "plugins/zelmora_video_translate_plugin/native/video_encoder.h"
#include "plugins/zelmora_video_translate_plugin/native/video_translate_texts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;
namespace texts = videoTranslateTexts;

namespace mediaOperations {

// The cast has no range check, so the caller must pass a finite value whose thousandfold fits 64
// bits; 1.9996 gives 1999.
std::int64_t millisecondsFromSeconds(double seconds)
{
    return static_cast<std::int64_t>(std::trunc(seconds * 1000.0));
}

// Asks the container first and the streams only when it has no usable length. Failing to read
// stream information is not fatal by itself: a length that is known all the same is returned, and
// the status only picks the error text.
std::int64_t probeDurationMs(const std::string &videoPath, const std::atomic<bool> *stop)
{
    AVFormatContext *opened = avformat_alloc_context();
    if (!opened)
        throw media::Error(texts::durationUnknown);
    // Set before opening, so that stop can break off the opening as well.
    if (stop)
        opened->interrupt_callback = media::stopCallback(stop);
    if (const int status = media::openLocalFile(opened, videoPath); status < 0)
        throw media::Error(media::errorText(status));
    const media::Input input(opened);
    const int streamsStatus = avformat_find_stream_info(opened, nullptr);
    double seconds = opened->duration == AV_NOPTS_VALUE ? NAN : double(opened->duration) / AV_TIME_BASE;
    if (!(std::isfinite(seconds) && seconds > 0)) {
        seconds = 0;
        for (unsigned i = 0; i < opened->nb_streams; ++i) {
            const AVStream &stream = *opened->streams[i];
            const double length
                = stream.duration == AV_NOPTS_VALUE ? NAN : double(stream.duration) * av_q2d(stream.time_base);
            if (std::isfinite(length) && length > seconds)
                seconds = length;
        }
    }
    // Under a millisecond is no length to lay a dub on, and beyond what the milliseconds hold is nonsense.
    const std::int64_t ms = seconds > 0 && seconds < 9e15 ? millisecondsFromSeconds(seconds) : 0;
    if (ms <= 0)
        throw media::Error(streamsStatus < 0 ? media::errorText(streamsStatus) : texts::durationUnknown);
    return ms;
}

// Returns before the output path is touched when there is no sound, so a file already at outPath
// then stays.
bool exportAudioM4A(const std::string &sourcePath, const std::string &outPath, const std::atomic<bool> *stop)
{
    const media::Input input = media::openInput(sourcePath, stop);
    const int audio = media::firstStream(*input, AVMEDIA_TYPE_AUDIO);
    if (audio < 0)
        return false;
    media::keepOnlyStreams(*input, {audio});
    const AVStream &stream = *input->streams[audio];
    media::prepareOutputPath(outPath);
    media::OutputFile output(outPath, "ipod");
    media::AudioTarget target;
    target.startUs = media::startUs(stream);
    media::AudioEncoder encoder(stream, media::openDecoder(stream), target, output);
    output.begin(false);
    const media::Packet packet = media::makePacket();
    while (media::readPacket(*input, *packet)) {
        if (packet->stream_index == audio)
            encoder.feed(*packet);
        av_packet_unref(packet.get());
    }
    encoder.finish();
    output.finish();
    return true;
}

void extractAudio(const std::string &videoPath, const std::string &outPath, const std::atomic<bool> *stop)
{
    if (!exportAudioM4A(videoPath, outPath, stop))
        throw media::Error(texts::exportFailed);
}

void trimVideo(
    const std::string &videoPath, const std::string &outPath, std::int64_t maxDurationMs, const std::atomic<bool> *stop)
{
    if (maxDurationMs < 1)
        throw media::Error(texts::invalidTrimDuration);
    const media::Input input = media::openInput(videoPath, stop);
    media::prepareOutputPath(outPath);
    const int video = media::firstStream(*input, AVMEDIA_TYPE_VIDEO);
    const int audio = media::firstStream(*input, AVMEDIA_TYPE_AUDIO);
    if (video < 0 && audio < 0)
        throw media::Error(texts::trimFailed);
    media::keepOnlyStreams(*input, {video, audio});
    const double limit = double(maxDurationMs) / 1000.0;
    // One zero point for both tracks keeps their offset to each other. With a start of 500000 and
    // a 1/90000 time base, 45000 is taken from each picture time.
    const std::int64_t startUs = input->start_time == AV_NOPTS_VALUE ? 0 : input->start_time;

    media::OutputFile output(outPath, "mp4");
    std::optional<media::VideoEncoder> pictures;
    std::optional<media::AudioEncoder> sound;
    if (video >= 0) {
        const AVStream &stream = *input->streams[video];
        const double length = media::streamSeconds(*input, stream);
        // The file's first time becomes 0; the encoder drops what lies past the end.
        const std::int64_t start = av_rescale_q(startUs, AV_TIME_BASE_Q, stream.time_base);
        // The end is the shorter of track and limit, because the encoder shows the last picture up
        // to it: an 8 s track under a 10 s limit ends at 8 s. An unknown length, given as 0,
        // leaves just the limit.
        pictures.emplace(
            stream, media::openDecoder(stream), [start](std::int64_t pts) { return pts - start; },
            length > 0 ? std::min(length, limit) : limit, output);
    }
    if (audio >= 0) {
        const AVStream &stream = *input->streams[audio];
        media::AudioTarget target;
        target.startUs = startUs;
        // Limits past what microseconds can count are no limits.
        target.endUs = std::min<std::int64_t>(maxDurationMs, INT64_MAX / 1000) * 1000;
        sound.emplace(stream, media::openDecoder(stream), target, output);
    }
    output.begin(true);
    const media::Packet packet = media::makePacket();
    // Reading stops a little past the limit: what follows is dropped anyway.
    const double readUntil = double(startUs) / AV_TIME_BASE + limit + 2.0;
    while (media::readPacket(*input, *packet)) {
        const AVStream &stream = *input->streams[packet->stream_index];
        // Compares decoding times, which do not jump back and forth as presentation times do with
        // B-frames. With a start of 0.5 s and a limit of 10 s, the first packet beyond 12.5 s in
        // either track ends the loop; the two seconds leave room for packets of the other track
        // stored a little later.
        if (packet->dts != AV_NOPTS_VALUE && double(packet->dts) * av_q2d(stream.time_base) > readUntil) {
            av_packet_unref(packet.get());
            break;
        }
        // A missing track has index -1, which no packet carries, so an empty encoder is never
        // reached.
        if (packet->stream_index == video)
            pictures->feed(*packet);
        else if (packet->stream_index == audio)
            sound->feed(*packet);
        av_packet_unref(packet.get());
    }
    if (pictures)
        pictures->finish();
    if (sound)
        sound->finish();
    output.finish();
}

// Unlike exportAudioM4A it treats missing sound as an error, and it opens the decoder before
// touching the output path, so unreadable audio leaves an existing file in place.
void compressAudio(const std::string &videoPath, const std::string &outPath, const std::atomic<bool> *stop)
{
    const media::Input input = media::openInput(videoPath, stop);
    const int audio = media::firstStream(*input, AVMEDIA_TYPE_AUDIO);
    if (audio < 0)
        throw media::Error(texts::noAudioTrack);
    media::keepOnlyStreams(*input, {audio});
    const AVStream &stream = *input->streams[audio];
    media::Codec decoder = media::openDecoder(stream, texts::audioUnreadable);
    const fs::path target(outPath);
    std::error_code error;
    // create_directories also answers false when the folder is already there, so only the error
    // code tells a failure.
    if (target.has_parent_path() && !fs::create_directories(target.parent_path(), error) && error)
        throw media::Error(error.message());
    media::prepareOutputPath(outPath);

    media::OutputFile output(outPath, "ipod");
    media::AudioTarget settings;
    settings.sampleRate = 24000;
    settings.channels = 1;
    settings.bitRatePerChannel = 64000;
    settings.through16Bit = true;
    settings.startUs = media::startUs(stream);
    settings.encoderMissingText = texts::audioEncoderMissing;
    media::AudioEncoder encoder(stream, std::move(decoder), settings, output);
    try {
        output.begin(false);
    } catch (const media::Error &failure) {
        // An error without text would reach the caller as an empty message.
        throw media::Error(*failure.what() ? failure.what() : texts::compressionNotStarted);
    }
    const media::Packet packet = media::makePacket();
    while (media::readPacket(*input, *packet)) {
        if (packet->stream_index == audio)
            encoder.feed(*packet);
        av_packet_unref(packet.get());
    }
    encoder.finish();
    output.finish();
}

} // namespace mediaOperations
