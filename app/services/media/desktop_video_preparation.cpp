/*
 * Runs an external ffmpeg to turn a picked video into thumbnail frames or a smaller upload. Both
 * jobs take the same path: resolve the pick to a file on disk, find an ffmpeg that answers, run it
 * into a private temporary file, and judge the run by its exit code and that file. Trouble with
 * ffmpeg is not reported: thumbnails come back empty and an upload falls back to the picked file.
 * The closed flag and the list of staged copies sit behind a shared pointer, so a coroutine that
 * resumes after its owner is gone can still see that it was closed.
 */
#include "app/services/media/desktop_video_preparation.h"

#include "app/platform/system/process_runner.h"
#include "app/services/media/media_insert_texts.h"
#include "app/utils/async/clock.h"
#include "app/utils/errors/user_error.h"
#include "engine/private_temp_dir.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

// Kept alive by each coroutine that copied the pointer. closed goes from false to true once, in
// removeLeftovers(), and is not reset; staged holds the files written by resolveVideoPath(), not
// ffmpeg's outputs.
struct DesktopVideoPreparation::Shared {
    bool closed = false;
    QStringList staged;
};

namespace {

void removeQuietly(const QString &path)
{
    if (!path.isEmpty() && QFile::exists(path))
        QFile::remove(path);
}

// Takes the runner and the list by value, so the coroutine frame owns both and reads no member
// after a suspension. A non-zero exit and an exception alike lead on to the next candidate.
QCoro::Task<std::optional<QString>> findFfmpeg(std::shared_ptr<ProcessRunner> runner, QStringList candidates)
{
    const QStringList version {u"-version"_s};
    for (const QString &candidate : candidates) {
        try {
            auto running = runner->run(candidate, version);
            if (co_await std::move(running) == 0)
                co_return candidate;
        } catch (const std::exception &) {
            // Not installed there: the next place is tried.
        }
    }
    co_return std::nullopt;
}

} // namespace

qint64 PickedMediaFile::size() const
{
    return path.isEmpty() ? bytes.size() : QFileInfo(path).size();
}

// Leaves a fallback payload's file alone, since tempFilePath is unset there. A second call does no
// harm: a file already gone is passed over.
void PreparedVideoUploadPayload::dispose()
{
    if (tempFilePath)
        removeQuietly(*tempFilePath);
}

DesktopVideoPreparation::DesktopVideoPreparation(Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
    , m_shared(std::make_shared<Shared>())
{
}

DesktopVideoPreparation::~DesktopVideoPreparation()
{
    removeLeftovers();
}

QStringList DesktopVideoPreparation::defaultFfmpegCandidates()
{
    return {u"/usr/local/bin/ffmpeg"_s, u"ffmpeg"_s};
}

QList<double> DesktopVideoPreparation::buildThumbnailPositions(std::chrono::milliseconds duration)
{
    // Zero or negative means unknown and becomes 12000 ms, which gives 0.96, 2.88, 5.04, 7.2 and
    // 9.36 s.
    const qint64 milliseconds = duration.count() > 0 ? duration.count() : 12000;
    QList<double> times;
    for (const double fraction : {0.08, 0.24, 0.42, 0.6, 0.78}) {
        const double seconds = fraction * double(milliseconds) / 1000.0;
        // Thins out the frames of very short clips. For 500 ms the candidates are 0.04, 0.12,
        // 0.21, 0.3 and 0.39 s; 0.12 and 0.3 lie too close to a kept one, so three remain.
        const bool apart
            = std::all_of(times.begin(), times.end(), [seconds](double t) { return std::abs(t - seconds) >= 0.15; });
        if (apart)
            times.append(seconds);
    }
    return times;
}

QString DesktopVideoPreparation::guessVideoMimeType(const QString &fileName)
{
    const QString name = fileName.toLower();
    if (name.endsWith(u".webm"_s))
        return u"video/webm"_s;
    if (name.endsWith(u".mov"_s))
        return u"video/quicktime"_s;
    if (name.endsWith(u".mkv"_s))
        return u"video/x-matroska"_s;
    return u"video/mp4"_s;
}

QString DesktopVideoPreparation::mp4Name(const QString &fileName)
{
    // Matches from the last dot to the end, so "a.b.mov" becomes "a.b.mp4".
    static const QRegularExpression lastExtension(u"\\.[^.]*$"_s);
    QString name = fileName;
    return name.replace(lastExtension, u".mp4"_s);
}

QCoro::Task<std::optional<QString>> DesktopVideoPreparation::findFfmpegExecutable()
{
    return findFfmpeg(m_dependencies.runner, m_dependencies.ffmpegCandidates);
}

std::optional<QString> DesktopVideoPreparation::resolveVideoPath(const PickedMediaFile &picked)
{
    if (!picked.path.isEmpty())
        return picked.path;
    if (picked.bytes.isEmpty())
        return std::nullopt;
    const bool mov = picked.name.toLower().endsWith(u".mov"_s);
    const QString path = privateTempFilePath(u"video_thumb_", mov ? u".mov" : u".mp4");
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly))
        return std::nullopt;
    // Listed before the write, so removeLeftovers() knows of the file even if writing stops
    // halfway. After a failed write the entry stays listed, which is harmless because deletion
    // checks that the file exists.
    m_shared->staged.append(path);
    if (file.write(picked.bytes) != picked.bytes.size() || !file.flush()) {
        file.close();
        removeQuietly(path);
        return std::nullopt;
    }
    return path;
}

QCoro::Task<QList<QByteArray>> DesktopVideoPreparation::generateThumbnails(
    PickedMediaFile picked, std::chrono::milliseconds duration)
{
    // Copies first: the owner may be gone when a run ends.
    const std::shared_ptr<Shared> shared = m_shared;
    const std::shared_ptr<ProcessRunner> runner = m_dependencies.runner;
    // Uses members, so it has to come before the first co_await, while the owner is surely still
    // there.
    const std::optional<QString> path = resolveVideoPath(picked);
    if (!path || path->isEmpty())
        co_return QList<QByteArray> {};
    QList<QByteArray> frames;
    try {
        // The candidates are copied into the call here; after the await only locals and static
        // methods are used.
        auto finding = findFfmpeg(runner, m_dependencies.ffmpegCandidates);
        const std::optional<QString> ffmpeg = co_await std::move(finding);
        if (!ffmpeg)
            co_return QList<QByteArray> {};
        const QList<double> times = buildThumbnailPositions(duration);
        for (qsizetype index = 0; index < times.size(); ++index) {
            const QString output = privateTempFilePath(u"video_thumb_", u"_"_s + QString::number(index) + u".jpg"_s);
            if (output.isEmpty())
                throw std::runtime_error("no private temporary folder");
            // "-ss" stands before "-i" so that ffmpeg seeks in the input instead of decoding
            // everything up to the frame. "-1" derives the height from the width of 640 and keeps
            // the proportions.
            const QStringList arguments = {u"-y"_s, u"-ss"_s, QString::number(times[index], 'f', 2), u"-i"_s, *path,
                u"-frames:v"_s, u"1"_s, u"-vf"_s, u"scale=640:-1"_s, u"-q:v"_s, u"2"_s, output};
            const int code = co_await runner->run(*ffmpeg, arguments);
            // The output is not in the staged list, so a run that ends after closing must delete
            // its own file.
            if (shared->closed) {
                removeQuietly(output);
                co_return QList<QByteArray> {};
            }
            // One missing frame does not spoil the rest. With an unknown length and a 5 s clip,
            // for example, the positions 5.04, 7.2 and 9.36 s lie past the end.
            if (code != 0 || !QFile::exists(output)) {
                removeQuietly(output);
                continue;
            }
            QFile file(output);
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error("cannot read a frame");
            const QByteArray frame = file.readAll();
            file.close();
            if (!frame.isEmpty())
                frames.append(frame);
            removeQuietly(output);
        }
    } catch (const std::exception &) {
        // Unlike a skipped frame, an exception also discards the frames gathered so far.
        co_return QList<QByteArray> {};
    }
    co_return frames;
}

QCoro::Task<PreparedVideoUploadPayload> DesktopVideoPreparation::prepareUploadPayload(
    PickedMediaFile picked, std::function<void()> transcoding)
{
    // The size check also catches a path whose file is missing or empty, as QFileInfo then reports
    // 0.
    if (picked.isEmpty() || picked.size() <= 0)
        throw UserError(MediaInsertTexts::videoNotFound);
    const std::shared_ptr<Shared> shared = m_shared;
    const std::shared_ptr<ProcessRunner> runner = m_dependencies.runner;
    Clock &clock = m_dependencies.clock;
    // The bytes are carried only when there is no path, since a path takes precedence when
    // sending. tempFilePath stays unset so that dispose() cannot delete the user's own file.
    const PreparedVideoUploadPayload fallback {picked.path, picked.path.isEmpty() ? picked.bytes : QByteArray(),
        picked.name, std::nullopt};
    const std::optional<QString> path = resolveVideoPath(picked);
    if (!path || path->isEmpty())
        co_return fallback;
    auto finding = findFfmpeg(runner, m_dependencies.ffmpegCandidates);
    const std::optional<QString> ffmpeg = co_await std::move(finding);
    if (!ffmpeg || shared->closed)
        co_return fallback;
    const QString output = privateTempFilePath(u"video_upload_", u".mp4");
    if (output.isEmpty())
        co_return fallback;
    // Called only once a source, an ffmpeg and an output path are there, so a caller shows no
    // progress for a pick that is sent as it is.
    if (transcoding)
        transcoding();
    // "-2" rounds the height to an even number, which libx264 needs for the usual 4:2:0 video.
    // "+faststart" moves the index to the front so that playback can start before the whole file
    // has arrived.
    const QStringList arguments = {u"-y"_s, u"-i"_s, *path, u"-vf"_s,
        u"scale=1280:-2:force_original_aspect_ratio=decrease"_s, u"-c:v"_s, u"libx264"_s, u"-preset"_s,
        u"veryfast"_s, u"-crf"_s, u"28"_s, u"-c:a"_s, u"aac"_s, u"-b:a"_s, u"128k"_s, u"-movflags"_s,
        u"+faststart"_s, output};
    try {
        const int code = co_await runner->run(*ffmpeg, arguments);
        const QFileInfo made(output);
        if (code != 0 || !made.exists() || shared->closed) {
            removeQuietly(output);
            co_return fallback;
        }
        // An equal size counts as no gain: the copy must be strictly smaller than the pick to be
        // worth its loss in quality.
        if (made.size() == 0 || made.size() >= picked.size()) {
            removeQuietly(output);
            co_return fallback;
        }
    } catch (const std::exception &) {
        removeQuietly(output);
        co_return fallback;
    }
    // The container is now MP4, so the name must follow: "lesson.mov" is sent as "lesson.mp4". A
    // nameless pick gets the current UTC milliseconds as its name.
    const QString name = picked.name.isEmpty() ? u"video_"_s + QString::number(clock.nowUtcMs()) + u".mp4"_s
                                               : mp4Name(picked.name);
    // The output is both what is sent and what dispose() deletes. It is not in the staged list, so
    // from here on the caller has to dispose of it.
    co_return PreparedVideoUploadPayload {output, {}, name, output};
}

// Safe to call before the destructor calls it again, as the list is then empty. Fallback payloads
// of picks without a path hold the bytes themselves and do not depend on the staged copies deleted
// here.
void DesktopVideoPreparation::removeLeftovers()
{
    m_shared->closed = true;
    for (const QString &path : std::as_const(m_shared->staged))
        removeQuietly(path);
    m_shared->staged.clear();
}
