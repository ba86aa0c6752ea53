#include "app/services/images/picture_source_loader.h"

#include "app/config/api_settings.h"
#include "app/platform/http_time_limit.h"
#include "app/platform/system_clock.h"
#include "app/services/server_access/routing_http_client.h"
#include "app/utils/network/network_url_sanitizer.h"
#include "engine/application_paths.h"

#include <QDebug>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

using namespace Qt::StringLiterals;

namespace {

std::optional<QImage> decodedOrNone(QImage image)
{
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace

PictureSourceLoader::PictureSourceLoader(HttpClient &client, Clock &clock, AssetFiles assetFiles)
    : m_client(client)
    , m_clock(clock)
    , m_assetFiles(assetFiles ? std::move(assetFiles) : AssetFiles(ApplicationPaths::assetFile))
{
}

PictureSourceLoader &PictureSourceLoader::shared()
{
    static SystemClock clock;
    static auto *loader = new PictureSourceLoader(RoutingHttpClient::shared(), clock);
    return *loader;
}

QStringList PictureSourceLoader::cleanSources(const QStringList &sources)
{
    QStringList cleaned;
    const QString base = ApiSettings::current().primaryBaseUrl;
    for (const QString &source : sources) {
        const std::optional<QString> url = sanitizeNetworkUrl(source, base, RelativeUrl::PrependBase);
        if (url && !url->isEmpty() && !cleaned.contains(*url))
            cleaned << *url;
    }
    return cleaned;
}

QCoro::Task<std::optional<QImage>> PictureSourceLoader::load(QString source)
{
    QString file;
    if (source.startsWith(u"assets/"))
        file = m_assetFiles(source);
    else if (source.startsWith(u"file://"))
        file = source.mid(7);
    if (!file.isEmpty()) {
        // QImage reads the kind from the bytes: cached copies carry no picture extension.
        // Named first: g++ 12 destroys a capturing temporary inside a co_await expression twice.
        QFuture<QImage> reading = QtConcurrent::run([file] { return QImage(file); });
        QImage image = co_await reading;
        co_return decodedOrNone(std::move(image));
    }
    if (source.startsWith(u"data:")) {
        // An inline picture: "data:image/png;base64,..." (or percent-encoded bytes after the comma).
        const qsizetype comma = source.indexOf(u',');
        if (comma < 0)
            co_return std::nullopt;
        const QByteArray payload = source.mid(comma + 1).toLatin1();
        const QByteArray bytes = source.left(comma).contains(u";base64") ? QByteArray::fromBase64(payload)
                                                                         : QByteArray::fromPercentEncoding(payload);
        QFuture<QImage> decoding = QtConcurrent::run([bytes] { return QImage::fromData(bytes); });
        QImage image = co_await decoding;
        co_return decodedOrNone(std::move(image));
    }
    if (source.startsWith(u"https://") || source.startsWith(u"http://")) {
        QCoro::Task<std::optional<QImage>> downloading = download(source);
        std::optional<QImage> image = co_await std::move(downloading);
        co_return image;
    }
    co_return std::nullopt; // an asset that is not shipped, or a scheme no picture is fetched over
}

QCoro::Task<std::optional<QImage>> PictureSourceLoader::download(QString address)
{
    try {
        HttpRequest request("GET", QUrl(address));
        request.headers.set("Accept", "image/*,*/*;q=0.8");
        QCoro::Task<HttpResponse> sending = sendWithin(m_client, m_clock, kDownloadTimeout, std::move(request));
        const HttpResponse response = co_await std::move(sending);
        if (!response.isSuccess() || response.body.isEmpty())
            co_return std::nullopt;
        const QByteArray body = response.body;
        QFuture<QImage> decoding = QtConcurrent::run([body] { return QImage::fromData(body); });
        QImage image = co_await decoding;
        co_return decodedOrNone(std::move(image));
    } catch (const std::exception &error) {
        qInfo().noquote() << "Picture download failed:" << error.what();
        co_return std::nullopt;
    }
}
