#pragma once

#include "plugins/zelmora_video_translate_plugin/native/media_handles.h"

#include <atomic>
#include <initializer_list>
#include <string>

// Opening inputs and writing outputs for the plug-in's media operations.
namespace media {

// Opens a local media file of a common container (no playlist, no list of other files, no network address) into
// context, made beforehand; answers FFmpeg's status. The context is freed when opening fails.
int openLocalFile(AVFormatContext *&context, const std::string &path);
// Opens a local media file as above and reads its stream information. stop, when given, breaks off reading once it
// is set.
Input openInput(const std::string &path, const std::atomic<bool> *stop = nullptr);
// Breaks off a context's reading once stop is set.
AVIOInterruptCB stopCallback(const std::atomic<bool> *stop);
// The first stream of a kind (a cover picture is no video), or -1.
int firstStream(const AVFormatContext &input, AVMediaType type);
// A decoder for the stream; Error with failureText, or FFmpeg's text when none is given.
Codec openDecoder(const AVStream &stream, const char *failureText = nullptr);

// Makes the demuxer skip every stream but these (-1 entries stand for none).
void keepOnlyStreams(AVFormatContext &input, std::initializer_list<int> streams);
// The next packet; false at the end of the file. A read error ends the operation with FFmpeg's text.
bool readPacket(AVFormatContext &input, AVPacket &packet);
// The stream's first time, in microseconds (0 when unknown).
std::int64_t startUs(const AVStream &stream);
// The stream's length in seconds: its own, else the container's; 0 when neither is known.
double streamSeconds(const AVFormatContext &input, const AVStream &stream);

// Removes a file or link at path (never a folder) and the part files that killed writes of it left, and makes the
// folders above it; failures are left to the write.
void prepareOutputPath(const std::string &path);

// An output file written under a temporary name beside its path and renamed over it once complete; a file that is
// not finished is removed.
class OutputFile {
public:
    OutputFile(std::string path, const char *muxer);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    AVFormatContext &context() { return *m_context; }
    AVStream &addStream();
    // Opens the file and writes the header; faststart puts the index first (for playback while downloading).
    void begin(bool faststart);
    // Writes a packet whose timestamps are in its stream's time base.
    void write(AVPacket &packet);
    void finish();

private:
    std::string m_path;
    std::string m_partPath;
    AVFormatContext *m_context = nullptr;
    bool m_opened = false;
};

} // namespace media
