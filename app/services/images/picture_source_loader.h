#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;
class HttpClient;

// The one network picture loader: turns a picture source into an image. A source is a shipped asset
// ("assets/..."), a local file ("file://" followed by its path), an inline "data:" picture or a network address
// (http or https only); files are read and every picture decoded on a worker. Covers, article thumbnails and content
// pictures share it.
class PictureSourceLoader {
public:
    static constexpr std::chrono::seconds kDownloadTimeout {30};
    // The file of an asset key, empty when it does not exist.
    using AssetFiles = std::function<QString(const QString &key)>;

    // client and clock are borrowed and must outlive the loader.
    PictureSourceLoader(HttpClient &client, Clock &clock, AssetFiles assetFiles = {});

    // The process's loader, over the process's routing client and the shipped assets.
    static PictureSourceLoader &shared();

    // The sources as they are fetched: cleaned by the URL sanitiser with relative paths put on the primary base,
    // empty results and repeats dropped.
    static QStringList cleanSources(const QStringList &sources);

    // The decoded picture, or none when the source cannot be read or is no picture.
    QCoro::Task<std::optional<QImage>> load(QString source);

private:
    QCoro::Task<std::optional<QImage>> download(QString address);

    HttpClient &m_client;
    Clock &m_clock;
    AssetFiles m_assetFiles;
};
