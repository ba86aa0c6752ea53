#pragma once

#include <QImage>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;
class HttpClient;
class PictureSourceLoader;

// The songs tab's covers with a copy on disk: the picture loader keeps decoded pictures in memory only, so each
// cover is downloaded once into the image cache folder and read from there afterwards, also in later sessions.
// Only https addresses are fetched. UI thread only; file work runs on workers.
class SongCoverFiles {
public:
    static constexpr std::chrono::seconds kDownloadTimeout {30};

    struct Dependencies {
        HttpClient &http;
        Clock &clock;
        PictureSourceLoader &pictures;
        // The image cache folder; throws or gives an empty text when there is none.
        std::function<QCoro::Task<QString>()> cacheFolder;
        // Runs after a new copy is written, to keep the folder under its cap; may be empty.
        std::function<void()> afterWrite;
    };

    explicit SongCoverFiles(Dependencies deps);

    // The cover decoded at the width (0: its own size); none when it cannot be had.
    QCoro::Task<std::optional<QImage>> load(QString url, int decodeWidth);
    // The file name of a cover's copy, from its address alone.
    static QString fileName(const QString &url);

private:
    Dependencies m_deps;
};
