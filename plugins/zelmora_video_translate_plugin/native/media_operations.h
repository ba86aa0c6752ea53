#pragma once

#include "plugins/zelmora_video_translate_plugin/native/timeline.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// The plug-in's media operations on the FFmpeg libraries. Each runs to its end on the calling thread and throws
// media::Error with the text its caller is answered; stop, once set, breaks off their reading.
namespace mediaOperations {

// Seconds as whole milliseconds, cut toward zero.
std::int64_t millisecondsFromSeconds(double seconds);

// The container's duration, else the longest stream's.
std::int64_t probeDurationMs(const std::string &videoPath, const std::atomic<bool> *stop = nullptr);
// The sound of a file as AAC in an M4A file; false (nothing written) when the file has no sound.
bool exportAudioM4A(const std::string &sourcePath, const std::string &outPath, const std::atomic<bool> *stop = nullptr);
void extractAudio(const std::string &videoPath, const std::string &outPath, const std::atomic<bool> *stop = nullptr);
// H.264 and AAC in MP4, index first, up to maxDurationMs.
void trimVideo(const std::string &videoPath, const std::string &outPath, std::int64_t maxDurationMs,
    const std::atomic<bool> *stop = nullptr);
// The first audio track as mono 24 kHz AAC at 64 kb/s in M4A.
void compressAudio(const std::string &videoPath, const std::string &outPath, const std::atomic<bool> *stop = nullptr);
// The video laid out along the timeline with the dubbed sound of audioM4a (none when empty) under it, in MP4.
void compose(const std::string &videoPath, const std::string &audioM4a, const std::string &outPath,
    const std::vector<TimelineSegment> &timeline, const std::atomic<bool> *stop = nullptr);
// The dubbed audio converted to a temporary M4A file in the private temporary folder, then compose; the temporary
// file is removed on every path.
void remux(const std::string &videoPath, const std::string &audioPath, const std::string &outPath,
    const std::vector<TimelineSegment> &timeline, const std::atomic<bool> *stop = nullptr);

} // namespace mediaOperations
