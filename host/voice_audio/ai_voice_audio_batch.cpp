/*
 * Builds the joined WAV in one pass over the inputs. join reserves room for the header, appends
 * each recording's decoded samples with optional silence between them, then goes back and fills
 * the header in once the size is known. A running byte total passes from file to file and is held
 * against the limit before samples or silence are written. The output object owns both descriptor
 * and file, so a throw on the way, a cancel included, cleans up by unwinding. Decoder failures
 * become user messages here, while failed system calls travel as the system's own text.
 */
#include "host/voice_audio/ai_voice_audio_batch.h"

#include "engine/audio/audio_stream_decoder.h"
#include "engine/audio/pcm16_wav_header.h"
#include "engine/private_temp_dir.h"
#include "host/voice_audio/ai_voice_audio_export_error.h"
#include "host/voice_audio/ai_voice_audio_texts.h"

#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
[[noreturn]] void throwSystemError()
{
    // errno has to be read straight after the failing call, before another call can overwrite it.
    throw std::runtime_error(std::strerror(errno));
}

// The output while it is written: closed on every exit, removed unless the join finished.
class OutputFile {
public:
    explicit OutputFile(fs::path path)
        : m_path(std::move(path))
    {
        // Exclusive and private: never over another file, never readable by other users. Opening creates it, so
        // an output that cannot be opened leaves nothing behind.
        m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // A throw here leaves the object unconstructed, so the destructor does not run: a file
        // that already had this name, and made O_EXCL fail, is not unlinked.
        if (m_fd < 0)
            throwSystemError();
    }
    ~OutputFile()
    {
        ::close(m_fd);
        if (!m_finished)
            ::unlink(m_path.c_str());
    }
    // A copy would close the descriptor twice and remove the file while the other object still
    // writes it.
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    void write(const std::uint8_t *bytes, std::size_t count)
    {
        // write may take fewer bytes than offered, so the rest is offered again until none is
        // left.
        while (count > 0) {
            const ssize_t written = ::write(m_fd, bytes, count);
            if (written < 0) {
                // Interrupted by a signal before anything was written: the same bytes are tried
                // again.
                if (errno == EINTR)
                    continue;
                throwSystemError();
            }
            bytes += written;
            count -= std::size_t(written);
        }
    }

    void writeZeros(std::size_t count)
    {
        // Static, so the 64 KiB are zeroed once and stay off the stack.
        static const std::uint8_t zeros[AiVoiceAudioBatch::kMaxPieceBytes] = {};
        while (count > 0) {
            const std::size_t piece = std::min(count, sizeof zeros);
            write(zeros, piece);
            count -= piece;
        }
    }

    void writeHeader(std::uint32_t dataBytes)
    {
        // Writes over the placeholder from join and leaves the position just behind the header, so
        // samples must not follow it.
        if (::lseek(m_fd, 0, SEEK_SET) != 0)
            throwSystemError();
        const auto header = Pcm16WavHeader::make(dataBytes, AudioStreamDecoder::kSampleRate, 1);
        write(header.data(), header.size());
    }

    // Until this is called the destructor deletes the file.
    void finish() { m_finished = true; }
    const fs::path &path() const { return m_path; }

private:
    fs::path m_path;
    int m_fd = -1;
    bool m_finished = false;
};

void throwIfCancelled(const AiVoiceAudioBatch::Cancelled &cancelled)
{
    // An empty function means the join cannot be cancelled.
    if (cancelled && cancelled())
        throw AiVoiceAudioExportError(AiVoiceAudioTexts::cancelled);
}

fs::path outputFolder(const fs::path &folder)
{
    // A given folder is taken as it is and not created here.
    if (!folder.empty())
        return folder;
    const QString tmp = privateTempDir();
    if (tmp.isEmpty())
        throw AiVoiceAudioExportError(AiVoiceAudioTexts::noPrivateFolder);
    return fs::path(tmp.toStdString());
}

// Appends one file's samples; returns the new total of data bytes.
std::uint64_t appendFile(OutputFile &out, const fs::path &file, std::uint64_t total,
    const AiVoiceAudioBatch::Cancelled &cancelled, std::uint64_t maxDataBytes)
{
    const std::string name = file.filename().string();
    // Kept to see at the end whether this file added any samples.
    const std::uint64_t before = total;
    AudioStreamDecoder::Callbacks callbacks;
    callbacks.checkpoint = [&] { throwIfCancelled(cancelled); };
    callbacks.samples = [&](std::span<const std::uint8_t> bytes) {
        for (std::size_t offset = 0; offset < bytes.size();) {
            throwIfCancelled(cancelled);
            const std::size_t piece = std::min(bytes.size() - offset, AiVoiceAudioBatch::kMaxPieceBytes);
            // Counted before the write, so the piece that would cross the limit never reaches the
            // disk.
            total += piece;
            if (total > maxDataBytes)
                throw AiVoiceAudioExportError(AiVoiceAudioTexts::tooLarge);
            out.write(bytes.data() + offset, piece);
            offset += piece;
        }
    };
    AudioStreamDecoder::Ending ending = AudioStreamDecoder::Ending::Completed;
    try {
        ending = AudioStreamDecoder::decode(file, AudioStreamDecoder::SampleFormat::Int16, callbacks);
    } catch (const AudioStreamDecoder::Error &error) {
        switch (error.failure()) {
        case AudioStreamDecoder::Failure::NoAudioTrack:
            throw AiVoiceAudioExportError(name + AiVoiceAudioTexts::noAudioTrackSuffix);
        case AudioStreamDecoder::Failure::ReaderNotStarted:
            throw AiVoiceAudioExportError(AiVoiceAudioTexts::formatUnsupported);
        case AudioStreamDecoder::Failure::UnreadableAudio:
            throw AiVoiceAudioExportError(AiVoiceAudioTexts::readNotStarted);
        }
        // Reached only by a failure kind the switch does not list.
        throw;
    }
    // A file that stops with an error, or yields nothing at all, fails the whole join.
    if (ending != AudioStreamDecoder::Ending::Completed || total <= before)
        throw AiVoiceAudioExportError(name + AiVoiceAudioTexts::readFailedSuffix);
    return total;
}
} // namespace

fs::path AiVoiceAudioBatch::join(const std::vector<fs::path> &files, double separatorSeconds,
    const Cancelled &cancelled, const fs::path &folder, std::uint64_t maxDataBytes, const FileStarted &fileStarted)
{
    if (files.empty() || files.size() > kMaxFiles)
        throw AiVoiceAudioExportError(AiVoiceAudioTexts::chooseRecordings);
    const std::string uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    OutputFile out(outputFolder(folder) / ("zelmora-audio-" + uuid + ".wav"));
    // Placeholder of the header's size, so the samples start at their final offset.
    out.writeZeros(Pcm16WavHeader::kSize);

    const double separator = std::min(separatorSeconds, kMaxSeparatorSeconds);
    // Whole samples first, then two bytes each: 0.5 s at 16000 Hz is 8000 samples, 16000 bytes.
    // Zero, negative and NaN separators fail the test and give no silence.
    const std::uint64_t silenceBytes
        = separator > 0 ? 2 * std::uint64_t(std::trunc(separator * AudioStreamDecoder::kSampleRate)) : 0;
    // A caller can lower the limit but not raise it, which keeps the 32-bit cast of the total
    // below lossless.
    maxDataBytes = std::min(maxDataBytes, kMaxDataBytes);
    std::uint64_t total = 0;
    for (std::size_t k = 0; k < files.size(); ++k) {
        throwIfCancelled(cancelled);
        if (fileStarted)
            fileStarted(k);
        total = appendFile(out, files[k], total, cancelled, maxDataBytes);
        // Silence goes between files, not after the last: three files get two gaps.
        if (k + 1 < files.size() && silenceBytes > 0) {
            // Silence counts against the limit too, so the header's sizes can never wrap.
            if (total + silenceBytes > maxDataBytes)
                throw AiVoiceAudioExportError(AiVoiceAudioTexts::tooLarge);
            out.writeZeros(std::size_t(silenceBytes));
            total += silenceBytes;
        }
    }
    out.writeHeader(std::uint32_t(total));
    // Comes after the header, so a failed header write still removes the file.
    out.finish();
    return out.path();
}
