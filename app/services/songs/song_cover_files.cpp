/*
 * Serves a song cover from a copy on disk and downloads it when no readable copy exists. load
 * derives the file's path from the address and tries it through the picture loader; on a miss it
 * fetches, checks and writes the bytes, then loads that same file. Without a cache folder the
 * loader gets the web address itself and nothing is written.
 */
#include "app/services/songs/song_cover_files.h"

#include "app/platform/http/http_client.h"
#include "app/platform/http/http_time_limit.h"
#include "app/services/images/picture_source_loader.h"
#include "app/utils/files/atomic_file.h"
#include "engine/thread_hand_off.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

SongCoverFiles::SongCoverFiles(Dependencies deps)
    : m_deps(std::move(deps))
{
}

QString SongCoverFiles::fileName(const QString &url)
{
    // The hash gives 40 hex digits whatever the address holds, so the name has a fixed length and
    // no characters a file system refuses.
    return u"song_cover_"_s
        + QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QCoro::Task<std::optional<QImage>> SongCoverFiles::load(QString url, int decodeWidth)
{
    const QUrl address(url.trimmed(), QUrl::StrictMode);
    if (!address.isValid() || address.scheme() != u"https"_s || address.host().isEmpty())
        co_return std::nullopt;
    QString folder;
    try {
        if (m_deps.cacheFolder)
            folder = co_await m_deps.cacheFolder();
    } catch (const std::exception &) {
        // A folder lookup that throws is treated like an empty one, so the cover is still shown.
        folder.clear();
    }
    PictureSourceLoader &pictures = m_deps.pictures;
    if (folder.isEmpty()) {
        std::optional<QImage> image = co_await pictures.load(PictureRequest {address.toString(), decodeWidth});
        co_return image;
    }
    const QString path = QDir(folder).filePath(fileName(address.toString()));
    const QString source = u"file://"_s + path;
    const bool present = co_await threadHandOff::run([path] { return QFileInfo(path).isFile(); });
    if (present) {
        std::optional<QImage> image = co_await pictures.load(PictureRequest {source, decodeWidth});
        // A copy that does not decode falls through to a new download, which replaces it.
        if (image)
            co_return image;
    }
    HttpResponse response;
    try {
        HttpRequest request("GET", address);
        request.headers.setIfAbsent("Accept", "image/*,*/*;q=0.8");
        response = co_await sendWithin(m_deps.http, m_deps.clock, kDownloadTimeout, std::move(request));
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    if (!response.isSuccess() || response.body.isEmpty())
        co_return std::nullopt;
    const QByteArray body = response.body;
    // Only a picture is kept; the bytes are checked before they reach the folder.
    const bool written = co_await threadHandOff::run([path, body] {
        return !PictureSourceLoader::decode(body, 1).isNull() && writeFileAtomically(path, body);
    });
    if (!written)
        co_return std::nullopt;
    // The loader may still hold an outcome for this path from before the write; dropping it makes
    // the load below read the new file.
    pictures.evict(source);
    if (m_deps.afterWrite)
        m_deps.afterWrite();
    std::optional<QImage> image = co_await pictures.load(PictureRequest {source, decodeWidth});
    co_return image;
}
