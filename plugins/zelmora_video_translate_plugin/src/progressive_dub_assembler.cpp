#include "plugins/zelmora_video_translate_plugin/src/progressive_dub_assembler.h"

#include "app/utils/errors/format_error.h"
#include "engine/thread_hand_off.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr qint64 kZeroChunk = 64 * 1024;
// No sound the server sends is sampled faster than this.
constexpr qint64 kMaxSampleRate = 384000;
// The dubbed track may outgrow its video (speech longer than the source stretches the picture), but not without
// end: a time past three times the video and ten minutes is a server's mistake (microseconds sent as
// milliseconds), which would otherwise write gigabytes of silence.
constexpr qint64 kExtraMs = 10 * 60 * 1000;

qint64 latestMs(double videoDurationSeconds)
{
    const double videoMs = std::isfinite(videoDurationSeconds) ? std::clamp(videoDurationSeconds, 0.0, 1e9) * 1000 : 0;
    return qint64(std::ceil(videoMs)) * 3 + kExtraMs;
}

// R samples a second at t ms, as 16-bit bytes; none when it overflows.
std::optional<qint64> byteOffset(qint64 sampleRate, qint64 ms)
{
    qint64 product = 0;
    if (__builtin_mul_overflow(sampleRate, ms, &product) || __builtin_mul_overflow(product, qint64(2), &product))
        return std::nullopt;
    return product / 1000 + (product % 1000 != 0 ? 1 : 0);
}
constexpr qint64 kCopyChunk = 1024 * 1024;
// The most sound a WAV header can state, with room to round up to whole samples.
constexpr qint64 kMaxWavDataBytes = 0xFFFFFFFFLL - 36 - 1;

[[noreturn]] void failFile(const QString &what, const QFileDevice &file)
{
    throw std::runtime_error(
        what.toStdString() + " " + file.fileName().toStdString() + ": " + file.errorString().toStdString());
}

void writeZeros(QFile &track, qint64 count)
{
    static const QByteArray zeros(kZeroChunk, '\0');
    while (count > 0) {
        const qint64 chunk = std::min(count, kZeroChunk);
        if (track.write(zeros.constData(), chunk) != chunk)
            failFile(QStringLiteral("cannot write"), track);
        count -= chunk;
    }
}

// Copies count bytes of `from` at fromOffset into `to` at toOffset, in the kernel where it can (no bytes pass
// through this process), else through one buffer. Both files are open; buffered writes are flushed first.
void copyRange(QFile &from, qint64 fromOffset, QFileDevice &to, qint64 toOffset, qint64 count)
{
    if (!to.flush())
        failFile(QStringLiteral("cannot write"), to);
    const int in = from.handle();
    const int out = to.handle();
    loff_t inAt = fromOffset;
    loff_t outAt = toOffset;
    bool inKernel = true;
    QByteArray buffer;
    while (count > 0) {
        if (inKernel) {
            const ssize_t copied
                = ::copy_file_range(in, &inAt, out, &outAt, size_t(std::min<qint64>(count, 1 << 30)), 0);
            if (copied > 0) {
                count -= copied;
                continue;
            }
            if (copied < 0 && errno == EINTR)
                continue;
            if (copied < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                inKernel = false; // another file system, or one that cannot; the buffer does it
                buffer.resize(int(kCopyChunk));
                continue;
            }
            throw std::runtime_error("cannot copy " + from.fileName().toStdString() + ": "
                + (copied == 0 ? std::string("it ended early") : std::string(std::strerror(errno))));
        }
        const ssize_t read = ::pread(in, buffer.data(), size_t(std::min<qint64>(buffer.size(), count)), inAt);
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            throw std::runtime_error("cannot read " + from.fileName().toStdString());
        for (ssize_t written = 0; written < read;) {
            const ssize_t step = ::pwrite(out, buffer.constData() + written, size_t(read - written), outAt);
            if (step < 0 && errno == EINTR)
                continue;
            if (step <= 0)
                throw std::runtime_error("cannot write " + to.fileName().toStdString() + ": " + std::strerror(errno));
            written += step;
            outAt += step;
        }
        inAt += read;
        count -= read;
    }
}

void appendToTrack(const QString &segmentPath, qint64 sampleRate, qint64 startMs, const QString &workspaceDir)
{
    if (!QDir().mkpath(workspaceDir))
        throw std::runtime_error("cannot create " + workspaceDir.toStdString());
    // Both are bounded, so the product fits; floor, as the bytes before the segment are whole.
    qint64 offset = sampleRate * startMs * 2 / 1000;
    if (offset % 2 != 0)
        offset -= 1;
    QFile track(QDir(workspaceDir).filePath(ProgressiveDubAssembler::kTrackName));
    const qint64 length = track.exists() ? track.size() : 0;
    if (offset < length)
        return; // the earlier segment keeps its speech
    // Read and write without truncating, positioned at the end (an appending descriptor cannot take a kernel copy).
    if (!track.open(QIODevice::ReadWrite) || !track.seek(length))
        failFile(QStringLiteral("cannot open"), track);
    try {
        writeZeros(track, offset - length);
        QFile segment(segmentPath);
        if (!segment.open(QIODevice::ReadOnly))
            failFile(QStringLiteral("cannot open"), segment);
        copyRange(segment, 0, track, offset, segment.size());
    } catch (...) {
        // All or nothing: a partial segment would hold the place of the whole one for good.
        track.close();
        QFile::resize(track.fileName(), length);
        throw;
    }
}

QString writeWav(const QString &wavPath, qint64 sampleRate, qint64 total, const QString &workspaceDir)
{
    QFile track(QDir(workspaceDir).filePath(ProgressiveDubAssembler::kTrackName));
    if (!track.exists())
        throw std::runtime_error(VideoDubTexts::pcmWorkspaceMissing.toStdString());
    if (!track.resize(total))
        failFile(QStringLiteral("cannot resize"), track);
    const QString folder = QFileInfo(wavPath).absolutePath();
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create " + folder.toStdString());
    if (!track.open(QIODevice::ReadOnly))
        failFile(QStringLiteral("cannot open"), track);
    // A temporary name renamed over the final one. Not synced to disk: the file is remade from the track on a retry.
    QFile wav(wavPath + QStringLiteral(".part"));
    if (!wav.open(QIODevice::WriteOnly | QIODevice::Truncate))
        failFile(QStringLiteral("cannot open"), wav);
    try {
        const QByteArray header = ProgressiveDubAssembler::wavHeader(total, sampleRate);
        if (wav.write(header) != header.size())
            failFile(QStringLiteral("cannot write"), wav);
        copyRange(track, 0, wav, header.size(), total);
        wav.close();
        if (wav.error() != QFileDevice::NoError)
            failFile(QStringLiteral("cannot write"), wav);
        std::filesystem::rename(
            QFile::encodeName(wav.fileName()).toStdString(), QFile::encodeName(wavPath).toStdString());
    } catch (...) {
        wav.close();
        QFile::remove(wav.fileName());
        throw;
    }
    return wavPath;
}

} // namespace

QCoro::Task<> ProgressiveDubAssembler::appendSegment(
    QString segmentPath, VideoDubSegmentArtifact artifact, QString workspaceDir, double videoDurationSeconds)
{
    const qint64 rate = artifact.sampleRate;
    const qint64 start = artifact.dubbedStartMs;
    if (rate <= 0 || rate > kMaxSampleRate || start < 0 || start > latestMs(videoDurationSeconds)
        || !byteOffset(rate, start))
        throw FormatError(VideoDubTexts::segmentAudioInvalid.toStdString());
    QCoro::Task<> appending = threadHandOff::run(
        [segmentPath, rate, start, workspaceDir] { appendToTrack(segmentPath, rate, start, workspaceDir); });
    co_await std::move(appending);
}

QList<DubSegment> ProgressiveDubAssembler::timeline(const QList<VideoDubSegmentArtifact> &artifacts)
{
    QList<DubSegment> segments;
    for (const VideoDubSegmentArtifact &artifact : artifacts) {
        if (artifact.ready)
            segments.append(artifact.toTimelineSegment());
    }
    std::stable_sort(segments.begin(), segments.end(),
        [](const DubSegment &a, const DubSegment &b) { return a.startMs < b.startMs; });
    return segments;
}

QCoro::Task<QString> ProgressiveDubAssembler::finalizeWav(
    QString wavPath, QList<VideoDubSegmentArtifact> artifacts, QString workspaceDir, double videoDurationSeconds)
{
    QList<VideoDubSegmentArtifact> ready;
    for (const VideoDubSegmentArtifact &artifact : artifacts) {
        if (artifact.ready)
            ready.append(artifact);
    }
    if (ready.isEmpty())
        throw FormatError(VideoDubTexts::dubAudioNotReady.toStdString());
    std::stable_sort(ready.begin(), ready.end(),
        [](const VideoDubSegmentArtifact &a, const VideoDubSegmentArtifact &b) { return a.index < b.index; });
    const qint64 rate = ready.first().sampleRate;
    const bool mixed = std::any_of(
        ready.begin(), ready.end(), [rate](const VideoDubSegmentArtifact &entry) { return entry.sampleRate != rate; });
    if (rate <= 0 || rate > kMaxSampleRate || mixed)
        throw FormatError(VideoDubTexts::sampleRatesDiffer.toStdString());
    const VideoDubSegmentArtifact &last = ready.last();
    const qint64 latest = latestMs(videoDurationSeconds);
    if (last.dubbedEndMs > latest || last.endMs > latest)
        throw FormatError(VideoDubTexts::segmentAudioInvalid.toStdString());
    const double seconds = std::isfinite(videoDurationSeconds) ? std::clamp(videoDurationSeconds, 0.0, 1e9) : 0.0;
    const qint64 videoMs = qint64(std::ceil(seconds * 1000.0));
    const qint64 tail = std::clamp<qint64>(videoMs - std::max<qint64>(last.endMs, 0), 0, videoMs);
    qint64 total = byteOffset(rate, std::max<qint64>(0, last.dubbedEndMs + tail)).value_or(0);
    // A WAV file's sizes are 32 bits: a longer track cannot be written.
    if (total > kMaxWavDataBytes)
        throw FormatError(VideoDubTexts::segmentAudioInvalid.toStdString());
    if (total % 2 != 0)
        total += 1;
    QCoro::Task<QString> writing = threadHandOff::run(
        [wavPath, rate, total, workspaceDir] { return writeWav(wavPath, rate, total, workspaceDir); });
    QString written = co_await std::move(writing);
    co_return written;
}

QByteArray ProgressiveDubAssembler::wavHeader(qint64 dataBytes, qint64 sampleRate)
{
    QByteArray header(44, '\0');
    char *bytes = header.data();
    // Unsigned sums: numbers beyond 32 bits wrap round without overflowing 64 bits first.
    const auto put32
        = [bytes](int at, quint64 value) { qToLittleEndian<quint32>(quint32(value & 0xFFFFFFFF), bytes + at); };
    const auto put16 = [bytes](int at, quint16 value) { qToLittleEndian<quint16>(value, bytes + at); };
    memcpy(bytes, "RIFF", 4);
    put32(4, quint64(dataBytes) + 36);
    memcpy(bytes + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, quint64(sampleRate));
    put32(28, quint64(sampleRate) * 2);
    put16(32, 2);
    put16(34, 16);
    memcpy(bytes + 36, "data", 4);
    put32(40, quint64(dataBytes));
    return header;
}
