/*
 * Turns a picture source into a decoded image, trying the memory cache, then the place the source
 * names, and for network sources the disk folder before the network. load() owns the memory cache,
 * fetch() picks the branch by the source's prefix, and download() joins the disk copy with
 * downloadBytes(). File reading and decoding are handed to a worker through the static decode
 * methods, which touch no member. keepOffline() fills the disk folder by the same names keptFile()
 * looks up, so both must build the path alike.
 */
#include "app/services/images/picture_source_loader.h"

#include "app/config/api_settings.h"
#include "app/config/installed_sanitizers.h"
#include "app/platform/http/http_time_limit.h"
#include "app/platform/system/system_clock.h"
#include "app/services/downloads/image_cache_manager.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/server_access/routing_http_client.h"
#include "app/utils/async/clock.h"
#include "app/utils/network/network_url_sanitizer.h"
#include "engine/application_paths.h"
#include "engine/thread_hand_off.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDebug>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

// A null image becomes nullopt, which load() does not cache.
std::optional<QImage> decodedOrNone(QImage image)
{
    if (image.isNull())
        return std::nullopt;
    return image;
}

QImage readScaled(QImageReader &reader, int decodeWidth)
{
    // Pictures name their kind in their bytes; cached copies carry no picture extension.
    reader.setDecideFormatFromContent(true);
    // Turns or mirrors the picture as its metadata (such as EXIF) asks while it is read.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // A picture whose size the reader cannot tell beforehand is read at its full size.
    if (decodeWidth > 0 && size.isValid() && size.width() > decodeWidth) {
        // Keeps the proportions: 3000x2000 at width 600 gives 2000 * 600 / 3000 = 400. A very flat
        // picture, 4000x2 at width 100, would round to 0, hence the minimum of 1.
        const int height = qMax(1, qRound(double(size.height()) * decodeWidth / size.width()));
        // Must be set before read(), so that the reader delivers the small image and no full-size
        // one is kept.
        reader.setScaledSize(QSize(decodeWidth, height));
    }
    return reader.read();
}

// The separator between a source and its width in a cache key: no source holds a line break after cleaning.
constexpr QChar kKeySeparator = u'\n';

} // namespace

// The cache counts in KiB, so the default 64 MiB becomes a limit of 65536. The minimum of 1 keeps
// the limit positive for tiny budgets.
PictureSourceLoader::PictureSourceLoader(HttpClient &client, Clock &clock, AssetFiles assetFiles, qsizetype cacheBytes)
    : m_client(client)
    , m_clock(clock)
    , m_assetFiles(assetFiles ? std::move(assetFiles) : AssetFiles(ApplicationPaths::assetFile))
    , m_cache(qMax<qsizetype>(1, cacheBytes / 1024))
{
}

QStringList PictureSourceLoader::cleanSources(const QStringList &sources)
{
    QStringList cleaned;
    const QString base = ApiSettings::current().primaryBaseUrl;
    for (const QString &source : sources) {
        const std::optional<QString> url = sanitizeNetworkUrl(source, base, RelativeUrl::PrependBase);
        // Repeats are compared after cleaning, so two spellings that clean to the same address
        // leave one entry, at the place of the first.
        if (url && !url->isEmpty() && !cleaned.contains(*url))
            cleaned << *url;
    }
    return cleaned;
}

QImage PictureSourceLoader::decode(const QByteArray &bytes, int decodeWidth)
{
    // QBuffer wants a pointer to a non-const array. The copy shares its data with bytes, so it
    // costs little.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return readScaled(reader, decodeWidth);
}

QImage PictureSourceLoader::decodeFile(const QString &path, int decodeWidth)
{
    QImageReader reader(path);
    return readScaled(reader, decodeWidth);
}

QString PictureSourceLoader::cacheKey(const PictureRequest &request)
{
    // Widths of 0 and below share one key, as both mean the picture's own size. The header fields
    // are not part of the key, so requests that differ only in them share a picture.
    return request.source + kKeySeparator + QString::number(qMax(0, request.decodeWidth));
}

std::optional<QImage> PictureSourceLoader::cached(const PictureRequest &request) const
{
    // The image is handed out as a copy because the cache owns its objects and may delete this one
    // at a later insert; QImage copies share their pixels.
    if (const QImage *image = m_cache.object(cacheKey(request)))
        return *image;
    return std::nullopt;
}

void PictureSourceLoader::evict(const QString &source)
{
    // The separator belongs to the prefix, so evicting "a.png" leaves "a.png2" alone. Only the
    // memory cache is cleared, not a kept file on disk.
    const QString prefix = source + kKeySeparator;
    // keys() returns a separate list, so removing entries does not disturb the loop.
    for (const QString &key : m_cache.keys()) {
        if (key.startsWith(prefix))
            m_cache.remove(key);
    }
}

QCoro::Task<std::optional<QImage>> PictureSourceLoader::load(QString source)
{
    QCoro::Task<std::optional<QImage>> loading = load(PictureRequest {std::move(source)});
    std::optional<QImage> image = co_await std::move(loading);
    co_return image;
}

QCoro::Task<std::optional<QImage>> PictureSourceLoader::load(PictureRequest request)
{
    const QString key = cacheKey(request);
    if (const QImage *hit = m_cache.object(key)) {
        // Copied out of the cache at once, since the pointer is only good until the cache changes.
        const QImage image = *hit;
        co_return image;
    }
    // Taken before the first suspension, because m_alive itself cannot be read once the loader is
    // gone. The key and the image live in the coroutine's own frame.
    const std::weak_ptr<int> alive = m_alive;
    QCoro::Task<std::optional<QImage>> fetching = fetch(request);
    std::optional<QImage> image = co_await std::move(fetching);
    if (alive.expired())
        co_return image; // the loader was destroyed meanwhile: nothing of it is touched
    if (image) {
        // Costs in KiB; a picture larger than the whole budget is simply not kept.
        const qsizetype cost = qMax<qsizetype>(1, image->sizeInBytes() / 1024);
        // The cache takes ownership of the new image and replaces an older one under the same key.
        // A 600x400 picture at 4 bytes a pixel is 960000 bytes, a cost of 937, so about 69 of them
        // fit the default limit.
        m_cache.insert(key, new QImage(*image), cost);
    }
    co_return image;
}

QCoro::Task<std::optional<QImage>> PictureSourceLoader::fetch(PictureRequest request)
{
    const QString &source = request.source;
    const int width = request.decodeWidth;
    QString file;
    if (source.startsWith(u"assets/"))
        file = m_assetFiles(source);
    else if (source.startsWith(u"file://"))
        file = source.mid(7);
    if (!file.isEmpty()) {
        // Named first: g++ 12 destroys a capturing temporary inside a co_await expression twice.
        QCoro::Task<QImage> reading = threadHandOff::run([file, width] { return decodeFile(file, width); });
        QImage image = co_await reading;
        co_return decodedOrNone(std::move(image));
    }
    if (source.startsWith(u"data:")) {
        // An inline picture: "data:image/png;base64,..." (or percent-encoded bytes after the comma).
        const qsizetype comma = source.indexOf(u',');
        if (comma < 0)
            co_return std::nullopt;
        const QByteArray payload = source.mid(comma + 1).toLatin1();
        // Only the part before the comma is searched for the base64 mark, so the payload cannot be
        // mistaken for it.
        const QByteArray bytes = source.left(comma).contains(u";base64") ? QByteArray::fromBase64(payload)
                                                                         : QByteArray::fromPercentEncoding(payload);
        QCoro::Task<QImage> decoding = threadHandOff::run([bytes, width] { return decode(bytes, width); });
        QImage image = co_await decoding;
        co_return decodedOrNone(std::move(image));
    }
    if (source.startsWith(u"https://") || source.startsWith(u"http://")) {
        // source refers into request, so it must not be read after this move.
        QCoro::Task<std::optional<QImage>> downloading = download(std::move(request));
        std::optional<QImage> image = co_await std::move(downloading);
        co_return image;
    }
    co_return std::nullopt; // an asset that is not shipped, or a scheme no picture is fetched over
}

QCoro::Task<std::optional<QByteArray>> PictureSourceLoader::downloadBytes(PictureRequest request)
{
    try {
        HttpRequest http("GET", QUrl(request.source));
        http.headers = request.headers;
        // Fills in Accept only when the caller's own header fields have none.
        http.headers.setIfAbsent("Accept", "image/*,*/*;q=0.8");
        QCoro::Task<HttpResponse> sending = sendWithin(m_client, m_clock, kDownloadTimeout, std::move(http));
        const HttpResponse response = co_await std::move(sending);
        // Only a failure with a real HTTP status is reported. A status of 0 or below falls to the
        // next check and ends quietly as nullopt.
        if (!response.isSuccess() && response.status > 0) {
            // The error handler decides: a missing picture is ignored, a failing server is reported.
            GlobalErrorHandler::reportImageLoadFailure(response.status, QUrl(request.source));
            co_return std::nullopt;
        }
        if (!response.isSuccess() || response.body.isEmpty())
            co_return std::nullopt;
        const QByteArray body = response.body;
        co_return body;
    } catch (const std::exception &error) {
        // Exceptions stop here, so download() and keepOffline() see a failed request as nullopt.
        qInfo().noquote() << "Picture download failed:" << error.what();
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QImage>> PictureSourceLoader::download(PictureRequest request)
{
    const int width = request.decodeWidth;
    QCoro::Task<QString> finding = keptFile(request.source);
    const QString kept = co_await std::move(finding);
    if (!kept.isEmpty()) {
        QCoro::Task<QImage> reading = threadHandOff::run([kept, width] { return decodeFile(kept, width); });
        QImage image = co_await reading;
        // A kept file that no longer decodes is passed over, and the picture is fetched from the
        // network instead.
        if (!image.isNull())
            co_return image;
    }
    QCoro::Task<std::optional<QByteArray>> fetching = downloadBytes(std::move(request));
    const std::optional<QByteArray> body = co_await std::move(fetching);
    if (!body)
        co_return std::nullopt;
    const QByteArray bytes = *body;
    QCoro::Task<QImage> decoding = threadHandOff::run([bytes, width] { return decode(bytes, width); });
    QImage image = co_await decoding;
    co_return decodedOrNone(std::move(image));
}

QString PictureSourceLoader::diskName(const QString &source)
{
    // The hash gives 40 hex characters whatever the address holds, so slashes and long queries
    // never reach the file name. Changing it would leave the files already kept unfound.
    return QString::fromLatin1(QCryptographicHash::hash(source.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QCoro::Task<QString> PictureSourceLoader::keptFile(QString source)
{
    if (!m_diskFolder || !(source.startsWith(u"https://") || source.startsWith(u"http://")))
        co_return QString();
    QString folder;
    try {
        QCoro::Task<QString> locating = m_diskFolder();
        folder = co_await std::move(locating);
    } catch (const std::exception &) {
        co_return QString(); // no folder: nothing is kept
    }
    const QString file = folder + u'/' + diskName(source);
    co_return QFileInfo(file).isFile() ? file : QString();
}

QCoro::Task<bool> PictureSourceLoader::keepOffline(QString source)
{
    if (!m_diskFolder || !(source.startsWith(u"https://") || source.startsWith(u"http://")))
        co_return false;
    QString folder;
    try {
        QCoro::Task<QString> locating = m_diskFolder();
        folder = co_await std::move(locating);
    } catch (const std::exception &) {
        co_return false;
    }
    const QString file = folder + u'/' + diskName(source);
    // A file already there is enough; its contents are not checked again and nothing is
    // downloaded.
    if (QFileInfo(file).isFile())
        co_return true;
    QCoro::Task<std::optional<QByteArray>> fetching = downloadBytes(PictureRequest {source});
    const std::optional<QByteArray> body = co_await std::move(fetching);
    if (!body)
        co_return false;
    const QByteArray bytes = *body;
    // Only a picture is kept; written under a temporary name and renamed, so a half-written file never serves.
    QCoro::Task<bool> writing = threadHandOff::run([bytes, file] {
        // The tiny decode is only a test that the bytes are a picture; the original bytes are what
        // gets written, so later loads can ask for any width.
        if (decode(bytes, 1).isNull())
            return false;
        QSaveFile out(file);
        // The order matters: commit() runs only after a full write. Otherwise QSaveFile drops its
        // temporary file when it is destroyed, and nothing appears under the final name.
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
    });
    const bool kept = co_await writing;
    co_return kept;
}
