#pragma once

#include "plugins/zelmora_video_translate_plugin/src/media_tools.h"

#include <QStringList>
#include <functional>
#include <optional>

// The media tools over an ffmpeg program run as a child process. This desktop uses the system's ffmpeg only: the
// first candidate that answers "-version" is used for the object's life; none fails ensureReady. Arguments go to the
// program as a list, never through a shell.
class DesktopFfmpegMediaTools : public MediaTools {
public:
    // "ffmpeg" on the search path, then the usual install places.
    static QStringList defaultCandidates();

    explicit DesktopFfmpegMediaTools(QStringList candidates = defaultCandidates());

    // The manifest is not used: nothing is downloaded.
    QCoro::Task<> ensureReady(std::optional<VideoDubToolsManifest> manifest, ToolsProgressCallback onProgress) override;
    // 0.0 when unknown or before ensureReady.
    QCoro::Task<double> probeDurationSeconds(QString videoPath) override;
    // Mono 16 kHz WAV at outPath.
    QCoro::Task<QString> extractAudio(QString videoPath, QString outPath) override;
    QCoro::Task<QString> remux(
        QString videoPath, QString audioPath, QString outPath, QList<DubSegment> timeline) override;

    const QString &ffmpegPath() const { return m_ffmpegPath; }

    // "Duration: h:mm:ss.ff" of ffmpeg's report in seconds; 0.0 without one.
    static double parseDuration(const QString &report);
    // The filter graph that plays each segment's source span stretched to its dubbed length and the rest at normal
    // speed, for a video of durationMs; empty when it has no clip.
    static QString stretchGraph(const QList<DubSegment> &segments, qint64 durationMs);

private:
    QCoro::Task<std::optional<QString>> findSystemFfmpeg() const;
    QCoro::Task<> run(QStringList arguments) const;
    // The arguments of a run with these video arguments that writes the file at target.
    using VideoArguments = std::function<QStringList(const QStringList &video, const QString &target)>;
    // Runs ffmpeg into a part file beside outPath, once more with retryVideo when given and the first run fails;
    // the part file then takes outPath's name, or goes.
    QCoro::Task<> runIntoPart(
        VideoArguments arguments, QString outPath, QStringList video, std::optional<QStringList> retryVideo) const;
    QCoro::Task<QString> plainRemux(QString videoPath, QString audioPath, QString outPath) const;
    QCoro::Task<QString> remuxExpandedTimeline(
        QString videoPath, QString audioPath, QString outPath, QList<DubSegment> segments);
    static bool requiresMp4Transcode(const QString &videoPath, const QString &outPath);

    QStringList m_candidates;
    QString m_ffmpegPath;
};
