/*
 * Fetches a release from several possible servers and keeps the first file that passes every
 * check. download asks orderedSources for the addresses, lets fetch write each in turn to the same
 * path and has isValidRelease judge the file on a worker; the platform class adds its own test
 * through platformCheck. A failed or rejected source leads to the next one, and cancelling ends
 * the loop. m_active holds the newest run's cancellation token, and m_activeSerial tells whether a
 * run that is ending still owns it.
 */
#include "app/services/update/update_installer.h"

#include "app/config/api_config.h"
#include "app/platform/http/http_client.h"
#include "app/platform/http/qt_http_client.h"
#include "app/utils/network/url_encoding.h"
#include "engine/thread_hand_off.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// A missing file or a failed removal is ignored, so it can be called without knowing whether
// anything was written.
void deleteQuietly(const QString &path)
{
    QFile::remove(path);
}

// Hashes straight from the file, so a large release is not loaded into memory as a whole. None
// means that the file could not be opened or read.
std::optional<QByteArray> sha256Hex(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return hash.result().toHex();
}

} // namespace

UpdateInstaller::UpdateInstaller(Context context)
    : m_context(std::move(context))
{
}

UpdateInstaller::~UpdateInstaller() = default;

QString UpdateInstaller::apiDownloadUrl(QStringView origin, QStringView version) const
{
    QString base = origin.toString();
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + u"/api/app/updates/download?version="_s + encodeUriComponent(version.trimmed()) + u"&platform="_s
        + platformWord();
}

// The order counts: orderedSources hands just the first entry to the speed test. The API address
// goes in front of the offered download address, and repeated addresses are dropped.
QStringList UpdateInstaller::downloadCandidates(const UpdateInfo &info) const
{
    QStringList sources;
    const auto add = [&](const QString &url) {
        if (url.trimmed().isEmpty())
            return;
        for (const QString &candidate : m_context.api.publicDownloadCandidates(url, DownloadScheme::HttpsOnly)) {
            const QString trimmed = candidate.trimmed();
            if (!trimmed.isEmpty() && !sources.contains(trimmed))
                sources.append(trimmed);
        }
    };
    if (!info.version.trimmed().isEmpty())
        add(apiDownloadUrl(u"https://"_s + m_context.api.settings().productionHost, info.version));
    add(info.downloadUrl);
    return sources;
}

// Characters outside the allowed set become "_", so a version holding a slash cannot point into
// another folder: "1.2/x" with build 42 gives "Zelmora-1.2_x-42" plus the suffix. The same version
// and build give the same name, so a new download overwrites the old file.
QString UpdateInstaller::releaseFileName(const UpdateInfo &info) const
{
    static const QRegularExpression unsafe(u"[^0-9A-Za-z._-]"_s);
    QString name = u"Zelmora-"_s + QString(info.version).replace(unsafe, u"_"_s);
    if (info.buildNumber >= 1)
        name += u'-' + QString::number(info.buildNumber);
    return name + fileSuffix();
}

// The checks run from cheap to costly: size, digest present, digest equal, then the platform's own
// test, which therefore sees only files whose digest matches.
bool UpdateInstaller::isValidRelease(const QString &file, const QString &sha256) const
{
    const QFileInfo info(file);
    if (!info.isFile() || info.size() < kMinimumReleaseBytes)
        return false;
    const QString expected = sha256.trimmed();
    if (expected.isEmpty())
        return false;
    const std::optional<QByteArray> actual = sha256Hex(file);
    if (!actual || QString::fromLatin1(*actual).compare(expected, Qt::CaseInsensitive) != 0)
        return false;
    return platformCheck(file);
}

// Reaches the newest run only and just signals it; the run itself deletes its file when it
// notices.
void UpdateInstaller::cancelActiveDownload()
{
    if (m_active)
        m_active->cancel();
}

QCoro::Task<QStringList> UpdateInstaller::orderedSources(const UpdateInfo &info) const
{
    const QStringList sources = downloadCandidates(info);
    if (sources.isEmpty())
        co_return sources;
    QCoro::Task<DownloadServerChoice> choosing = m_context.selectFastestDownload(sources.front());
    const DownloadServerChoice choice = co_await std::move(choosing);
    QStringList ordered;
    // The tested order comes first, and known sources missing from it follow as a fallback:
    // sources A, B with the choice C, A give C, A, B.
    for (const QString &url : choice.orderedUrls()) {
        if (!url.trimmed().isEmpty() && !ordered.contains(url))
            ordered.append(url);
    }
    for (const QString &url : sources) {
        if (!ordered.contains(url))
            ordered.append(url);
    }
    co_return ordered;
}

QCoro::Task<std::optional<QString>> UpdateInstaller::download(UpdateInfo info, ProgressCallback onProgress)
{
    // Nothing unverifiable is ever installed, so without a digest there is nothing worth fetching.
    if (info.sha256.trimmed().isEmpty()) {
        qWarning().noquote() << logTag() + u" no digest offered; not downloading"_s;
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> finding = m_context.updatesDirectory();
    const std::optional<QString> folder = co_await std::move(finding);
    if (!folder)
        co_return std::nullopt;
    const QString path = *folder + u'/' + releaseFileName(info);
    const std::shared_ptr<HttpClient> client = m_context.makeClient();
    const CancellationToken cancellation;
    m_active = cancellation;
    const quint64 serial = ++m_activeSerial;
    // If a second run starts before the first ends, the serial is 2 while the first holds 1, so
    // the first leaves the second's token alone.
    const auto release = [this, serial] {
        if (m_activeSerial == serial)
            m_active.reset();
    };

    std::optional<QString> result;
    try {
        QCoro::Task<QStringList> ordering = orderedSources(info);
        const QStringList sources = co_await std::move(ordering);
        for (const QString &url : sources) {
            if (cancellation.isCancelled())
                break;
            QCoro::Task<bool> fetching = fetch(client, url, path, cancellation, onProgress);
            const bool fetched = co_await std::move(fetching);
            // Checked even when the fetch succeeded, since cancelling may come just as the last
            // bytes are written.
            if (cancellation.isCancelled()) {
                deleteQuietly(path);
                break;
            }
            if (!fetched)
                continue;
            // Hashing and the platform test read the whole file, so they run on a worker. The
            // lambda captures this, so the installer must outlive the check.
            QCoro::Task<bool> checking
                = threadHandOff::run([this, path, digest = info.sha256] { return isValidRelease(path, digest); });
            const bool valid = co_await checking;
            if (cancellation.isCancelled()) {
                deleteQuietly(path);
                break;
            }
            if (valid) {
                result = path;
                break;
            }
            qWarning().noquote() << logTag() + u" rejected the file from "_s + url;
            deleteQuietly(path);
        }
    } catch (...) {
        release();
        throw;
    }
    release();
    co_return result;
}

// True means that the whole body was written and flushed. Cancelling, HTTP errors and standard
// exceptions give false and remove the file; the last two are also logged, and download moves on
// to the next source.
QCoro::Task<bool> UpdateInstaller::fetch(std::shared_ptr<HttpClient> client, QString url, QString path,
    CancellationToken cancellation, ProgressCallback onProgress)
{
    HttpRequest request("GET", QUrl(url));
    request.cancellation = cancellation;
    try {
        QCoro::Task<std::unique_ptr<HttpStream>> opening = client->open(std::move(request));
        std::unique_ptr<HttpStream> stream = co_await std::move(opening);
        if (!stream->isSuccess())
            throw HttpError(HttpError::Kind::Network, u"status "_s + QString::number(stream->status()));
        // A missing or unreadable length becomes 0 and simply turns progress reports off. The
        // length is not compared with what arrived; a short file is caught by the digest.
        const qint64 total = stream->headers().value("content-length").value_or(QByteArray()).toLongLong();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error(file.errorString().toStdString());
        qint64 received = 0;
        for (;;) {
            QCoro::Task<QByteArray> reading = stream->read();
            const QByteArray piece = co_await std::move(reading);
            // Must come before the test for an empty piece: a stream that ends because of the
            // cancellation would otherwise pass for a complete download.
            cancellation.throwIfCancelled();
            if (piece.isEmpty())
                break;
            if (file.write(piece) != piece.size())
                throw std::runtime_error(file.errorString().toStdString());
            received += piece.size();
            if (total > 0 && onProgress)
                onProgress(double(received) / double(total));
        }
        if (!file.flush())
            throw std::runtime_error(file.errorString().toStdString());
        co_return true;
    } catch (const OperationCancelled &) {
        deleteQuietly(path);
        co_return false;
    } catch (const HttpError &error) {
        qWarning().noquote() << logTag() + u" download failed for "_s + url + u": "_s + QString::fromUtf8(error.what());
    } catch (const std::exception &error) {
        qWarning().noquote() << logTag() + u" download error for "_s + url + u": "_s + QString::fromUtf8(error.what());
    }
    deleteQuietly(path);
    co_return false;
}
