/*
 * Opens local media files for reading, and writes new ones through a part file that takes the
 * target's name only once it is complete. Reading goes from openInput through firstStream and
 * openDecoder to readPacket. Writing goes from OutputFile's constructor through addStream, begin
 * and write to finish; streams have to be added before begin, because the header describes them.
 * FFmpeg's negative codes become Error through check.
 */
#include "plugins/zelmora_video_translate_plugin/native/media_io.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

extern "C" {
#include <libavutil/error.h>
}

namespace fs = std::filesystem;

namespace media {

std::string errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

int check(int code)
{
    if (code < 0)
        throw Error(errorText(code));
    return code;
}

Packet makePacket()
{
    Packet packet(av_packet_alloc());
    if (!packet)
        throw Error(errorText(AVERROR(ENOMEM)));
    return packet;
}

Frame makeFrame()
{
    Frame frame(av_frame_alloc());
    if (!frame)
        throw Error(errorText(AVERROR(ENOMEM)));
    return frame;
}

namespace {
int interruptWhenStopped(void *stop)
{
    return static_cast<const std::atomic<bool> *>(stop)->load() ? 1 : 0;
}
} // namespace

// Only the flag's address is kept, so the flag must outlive the context that carries this
// callback. The cast merely fits FFmpeg's void pointer; the flag is never written through it.
AVIOInterruptCB stopCallback(const std::atomic<bool> *stop)
{
    return AVIOInterruptCB {interruptWhenStopped, const_cast<std::atomic<bool> *>(stop)};
}

// The demuxer drops the packets of discarded streams, so readPacket does not return them. An index
// of -1, firstStream's answer for a missing stream, matches nothing.
void keepOnlyStreams(AVFormatContext &input, std::initializer_list<int> streams)
{
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        const bool kept = std::find(streams.begin(), streams.end(), int(i)) != streams.end();
        input.streams[i]->discard = kept ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
}

bool readPacket(AVFormatContext &input, AVPacket &packet)
{
    const int status = av_read_frame(&input, &packet);
    // The end of the file is an ordinary result, kept away from check, which would throw on it.
    if (status == AVERROR_EOF)
        return false;
    check(status);
    return true;
}

// A start of 1800 in a 1/90000 time base gives 20,000 microseconds; an unknown start counts as 0.
std::int64_t startUs(const AVStream &stream)
{
    return stream.start_time == AV_NOPTS_VALUE ? 0 : av_rescale_q(stream.start_time, stream.time_base, AV_TIME_BASE_Q);
}

// The stream's own length comes first, then the container's, which FFmpeg counts in microseconds;
// 0 means neither is known.
double streamSeconds(const AVFormatContext &input, const AVStream &stream)
{
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
        return double(stream.duration) * av_q2d(stream.time_base);
    if (input.duration != AV_NOPTS_VALUE && input.duration > 0)
        return double(input.duration) / AV_TIME_BASE;
    return 0;
}

int openLocalFile(AVFormatContext *&context, const std::string &path)
{
    // Containers of video and sound that name no other file: a playlist or a concat list would make the plug-in
    // read other files, or addresses, in place of the one it was given.
    static constexpr const char *kContainers
        = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,mpegts,mpeg,flv,asf,wav,w64,mp3,aac,ogg,flac,aiff,caf";
    AVDictionary *options = nullptr;
    av_dict_set(&options, "format_whitelist", kContainers, 0);
    // With only the file protocol allowed, a path that reads as a network address fails to open.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int status = avformat_open_input(&context, path.c_str(), nullptr, &options);
    av_dict_free(&options);
    return status;
}

Input openInput(const std::string &path, const std::atomic<bool> *stop)
{
    AVFormatContext *context = avformat_alloc_context();
    if (!context)
        throw Error(errorText(AVERROR(ENOMEM)));
    // Set before the open, so that a stop also interrupts opening and probing.
    if (stop)
        context->interrupt_callback = stopCallback(stop);
    // avformat_open_input frees the context itself when it fails.
    check(openLocalFile(context, path));
    Input input(context);
    check(avformat_find_stream_info(context, nullptr));
    return input;
}

int firstStream(const AVFormatContext &input, AVMediaType type)
{
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        const AVStream &stream = *input.streams[i];
        if (stream.codecpar->codec_type != type)
            continue;
        // Cover art is stored as a video stream with this flag; without the test a song's picture
        // could be taken for its video.
        if (type == AVMEDIA_TYPE_VIDEO && (stream.disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        return int(i);
    }
    return -1;
}

Codec openDecoder(const AVStream &stream, const char *failureText)
{
    const auto fail = [failureText](int code) { throw Error(failureText ? failureText : errorText(code)); };
    const AVCodec *decoder = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!decoder)
        fail(AVERROR_DECODER_NOT_FOUND);
    Codec codec(avcodec_alloc_context3(decoder));
    if (!codec)
        fail(AVERROR(ENOMEM));
    int status = avcodec_parameters_to_context(codec.get(), stream.codecpar);
    if (status >= 0) {
        // The codec parameters carry no time base, so the decoder has to be told the unit of the
        // packets' times.
        codec->pkt_timebase = stream.time_base;
        status = avcodec_open2(codec.get(), decoder, nullptr);
    }
    if (status < 0)
        fail(status);
    return codec;
}

namespace {

// A part file an earlier write of the target left when the program was killed before it could rename or remove it:
// the target's name, a dot, 16 hexadecimal digits and ".part" (OutputFile's names).
bool isLeftPart(const std::string &name, const std::string &target)
{
    constexpr std::size_t kDigits = 16;
    const std::string suffix = ".part";
    // For "a.mp4" a part name has 5 + 1 + 16 + 5 = 27 characters. The exact length also keeps the
    // substr below in range.
    if (name.size() != target.size() + 1 + kDigits + suffix.size() || !name.starts_with(target + '.')
        || !name.ends_with(suffix))
        return false;
    const std::string digits = name.substr(target.size() + 1, kDigits);
    return std::all_of(
        digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

} // namespace

// Errors are dropped here: a folder that could not be made shows when OutputFile::begin opens its
// part file. Call this before that, since a part file still being written matches the pattern and
// would be removed too.
void prepareOutputPath(const std::string &path)
{
    std::error_code ignored;
    const fs::path target(path);
    // Links are not followed, so a link at the target is removed itself and the file it points to
    // stays.
    const fs::file_status status = fs::symlink_status(target, ignored);
    if (fs::exists(status) && !fs::is_directory(status))
        fs::remove(target, ignored);
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), ignored);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string name = target.filename().string();
    // An unreadable folder ends the loop instead of throwing. The increment sets the error code
    // anew, so a failed removal does not stop the scan.
    for (fs::directory_iterator entry(folder, ignored), end; !ignored && entry != end; entry.increment(ignored)) {
        if (isLeftPart(entry->path().filename().string(), name) && entry->is_regular_file(ignored))
            fs::remove(entry->path(), ignored);
    }
}

OutputFile::OutputFile(std::string path, const char *muxer)
    : m_path(std::move(path))
{
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%016llx.part",
        static_cast<unsigned long long>(QRandomGenerator::system()->generate64()));
    // The part lies beside its target, so the rename in finish stays within one folder. Its ending
    // tells FFmpeg no format, which is why the muxer is named.
    m_partPath = m_path + suffix;
    check(avformat_alloc_output_context2(&m_context, nullptr, muxer, m_partPath.c_str()));
}

OutputFile::~OutputFile()
{
    // Still set when finish did not run to its end: the incomplete part is removed and the
    // target's name is never taken.
    if (m_opened) {
        avio_closep(&m_context->pb);
        std::remove(m_partPath.c_str());
    }
    avformat_free_context(m_context);
}

AVStream &OutputFile::addStream()
{
    AVStream *stream = avformat_new_stream(m_context, nullptr);
    if (!stream)
        throw Error(errorText(AVERROR(ENOMEM)));
    return *stream;
}

void OutputFile::begin(bool faststart)
{
    check(avio_open(&m_context->pb, m_partPath.c_str(), AVIO_FLAG_WRITE));
    // Set before the header is written, so that the destructor removes the part if that fails.
    m_opened = true;
    AVDictionary *options = nullptr;
    if (faststart)
        av_dict_set(&options, "movflags", "+faststart", 0);
    const int status = avformat_write_header(m_context, &options);
    av_dict_free(&options);
    check(status);
}

void OutputFile::write(AVPacket &packet)
{
    check(av_interleaved_write_frame(m_context, &packet));
}

void OutputFile::finish()
{
    // The trailer flushes the packets still held for interleaving, and closing reports the last
    // write errors. Both come before the rename, so a failure in either leaves the target as it
    // was.
    check(av_write_trailer(m_context));
    check(avio_closep(&m_context->pb));
    std::error_code error;
    fs::rename(m_partPath, m_path, error);
    if (error) {
        std::remove(m_partPath.c_str());
        m_opened = false;
        throw Error(error.message());
    }
    m_opened = false;
}

} // namespace media
