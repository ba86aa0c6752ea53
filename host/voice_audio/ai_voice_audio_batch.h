#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

// Joins voice-note recordings into one 16 kHz mono 16-bit WAV file: each file's first audio track is decoded and
// appended in order, streamed to disk in pieces of at most 64 KiB, the header written last. Inputs are only read.
// A failure or a cancel removes the output and throws AiVoiceAudioExportError (or the system's error as
// std::runtime_error); the caller owns a returned file.
namespace AiVoiceAudioBatch {
inline constexpr std::size_t kMaxFiles = 1000;
inline constexpr std::size_t kMaxPieceBytes = 65536;
// The most sample bytes: with the 44-byte header the file stays below the 32-bit RIFF limit.
inline constexpr std::uint64_t kMaxDataBytes = 4294967250ULL;
inline constexpr double kMaxSeparatorSeconds = 1.0;

// Asked before each file and each piece, from the joining thread.
using Cancelled = std::function<bool()>;
// Told when file index starts to be read, after the cancel test before it.
using FileStarted = std::function<void(std::size_t index)>;

// folder: where the output goes; empty means the per-user private temporary folder. maxDataBytes lets tests reach
// the size limit without gigabytes.
std::filesystem::path join(const std::vector<std::filesystem::path> &files, double separatorSeconds,
    const Cancelled &cancelled, const std::filesystem::path &folder = {}, std::uint64_t maxDataBytes = kMaxDataBytes,
    const FileStarted &fileStarted = {});
} // namespace AiVoiceAudioBatch
