#pragma once

#include "app/utils/network/http_headers.h"

#include <QCache>
#include <QImage>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;
class HttpClient;

// How one picture is asked for: the decoded width in device pixels (0: the picture's own size; never enlarged) and
// the request's header fields for a network source.
struct PictureRequest {
    QString source;
    int decodeWidth = 0;
    HttpHeaders headers {};
};

// The one network picture loader: turns a picture source into an image. A source is a shipped asset
// ("assets/..."), a local file ("file://" followed by its path), an inline "data:" picture or a network address
// (http or https only); files are read and every picture decoded on a worker, at the asked width so small covers
// never hold full-size pictures. Decoded pictures stay in a memory cache of bounded size, least recently used
// first out; failures are not kept, so a later try asks again. Covers, article thumbnails and content pictures
// share it.
class PictureSourceLoader {
public:
    static constexpr std::chrono::seconds kDownloadTimeout {30};
    // The memory cache's budget in decoded bytes.
    static constexpr qsizetype kCacheBytes = 64 * 1024 * 1024;
    // The file of an asset key, empty when it does not exist.
    using AssetFiles = std::function<QString(const QString &key)>;
    // The folder that keeps network pictures for offline use (the image cache folder); throws when there is none.
    using DiskFolder = std::function<QCoro::Task<QString>()>;

    // client and clock are borrowed and must outlive the loader.
    PictureSourceLoader(
        HttpClient &client, Clock &clock, AssetFiles assetFiles = {}, qsizetype cacheBytes = kCacheBytes);

    // The process's loader, over the process's routing client and the shipped assets.
    static PictureSourceLoader &shared();

    // The sources as they are fetched: cleaned by the URL sanitiser with relative paths put on the primary base,
    // empty results and repeats dropped.
    static QStringList cleanSources(const QStringList &sources);

    // Network pictures kept by keepOffline() are read from this folder before the network is asked.
    void setDiskFolder(DiskFolder folder) { m_diskFolder = std::move(folder); }
    // Downloads a network picture into the disk folder, where it serves later loads (after a restart too); true
    // when the folder holds it. Without a folder, or for a source that is no network picture, false.
    QCoro::Task<bool> keepOffline(QString source);
    // The kept file's name for a source.
    static QString diskName(const QString &source);

    // The decoded picture, or none when the source cannot be read or is no picture.
    QCoro::Task<std::optional<QImage>> load(QString source);
    QCoro::Task<std::optional<QImage>> load(PictureRequest request);

    // The picture already decoded for this request, without any wait.
    std::optional<QImage> cached(const PictureRequest &request) const;
    // Forgets every decoded picture of the source (all widths), so a file rewritten in place is read again.
    void evict(const QString &source);
    qsizetype cachedBytes() const { return m_cache.totalCost(); }

    // Decodes bytes, scaled down to the width when it is smaller than the picture's; a null image when they hold
    // no picture. Thread-safe.
    static QImage decode(const QByteArray &bytes, int decodeWidth);
    static QImage decodeFile(const QString &path, int decodeWidth);

private:
    QCoro::Task<std::optional<QImage>> fetch(PictureRequest request);
    QCoro::Task<std::optional<QImage>> download(PictureRequest request);
    // The picture's bytes from the network; none on a failure (an HTTP failure goes to the error handler).
    QCoro::Task<std::optional<QByteArray>> downloadBytes(PictureRequest request);
    // The kept file of a network source, empty when there is none.
    QCoro::Task<QString> keptFile(QString source);
    static QString cacheKey(const PictureRequest &request);

    HttpClient &m_client;
    Clock &m_clock;
    AssetFiles m_assetFiles;
    DiskFolder m_diskFolder;
    QCache<QString, QImage> m_cache;
    // Expires with the loader: a load that finishes after it (a decode on a worker) keeps its picture to itself.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
