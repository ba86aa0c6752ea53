#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;
class ProcessRunner;

// A file the user picked: its path on disk, or its bytes when the picker gave no path.
struct PickedMediaFile {
    QString path {};
    QString name {};
    QByteArray bytes {};

    bool isEmpty() const { return path.isEmpty() && bytes.isEmpty(); }
    // The file's length in bytes.
    qint64 size() const;
};

// What an upload sends: the compressed copy or the picked file, read from disk while it is sent.
struct PreparedVideoUploadPayload {
    QString filePath {};
    // Sent when filePath is empty (a pick without a path).
    QByteArray bytes {};
    QString fileName {};
    // The compressed copy, set only when it is what is sent; dispose() deletes it.
    std::optional<QString> tempFilePath {};

    void dispose();
};

// Frames and compression of a picked video by the system's ffmpeg, run through argument lists. Everything it
// writes lives in the private temporary folder; removeLeftovers() deletes what is still there (staged copies of
// picks without a path, outputs of runs that ended after it was called).
class DesktopVideoPreparation {
public:
    struct Dependencies {
        // Shared: a run may outlive the preparation's owner.
        std::shared_ptr<ProcessRunner> runner;
        Clock &clock;
        // Tried in order, each with "-version".
        QStringList ffmpegCandidates = defaultFfmpegCandidates();
    };

    explicit DesktopVideoPreparation(Dependencies dependencies);
    ~DesktopVideoPreparation();

    // "/usr/local/bin/ffmpeg", then "ffmpeg" on the search path.
    static QStringList defaultFfmpegCandidates();
    // The frame times in seconds: 8, 24, 42, 60 and 78 % of the length (12 s when unknown), each at least
    // 0.15 s from those before it.
    static QList<double> buildThumbnailPositions(std::chrono::milliseconds duration);
    // By the name's extension: webm, quicktime, x-matroska, else mp4.
    static QString guessVideoMimeType(const QString &fileName);
    // The name with its last extension replaced by ".mp4"; a name without one is kept.
    static QString mp4Name(const QString &fileName);

    // The first candidate that answers "-version" with 0; none when none does.
    QCoro::Task<std::optional<QString>> findFfmpegExecutable();
    // The picked file's path, or a staged copy of its bytes; none when there is nothing.
    std::optional<QString> resolveVideoPath(const PickedMediaFile &picked);
    // Up to five JPEG frames, 640 wide, in time order; empty without ffmpeg or when the work fails.
    QCoro::Task<QList<QByteArray>> generateThumbnails(PickedMediaFile picked, std::chrono::milliseconds duration);
    // The compressed copy when ffmpeg made a smaller one, else the picked file; `transcoding` is called when the
    // compression starts. Throws UserError for an empty pick.
    QCoro::Task<PreparedVideoUploadPayload> prepareUploadPayload(
        PickedMediaFile picked, std::function<void()> transcoding = {});

    // Deletes the staged copies, and from now on every output a run still makes.
    void removeLeftovers();

private:
    struct Shared;

    Dependencies m_dependencies;
    std::shared_ptr<Shared> m_shared;
};
