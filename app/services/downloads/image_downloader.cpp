/*
 * Fetches a book's pictures into local files and probes their addresses. A download first maps the
 * source to a local path, then joins or starts the one flight for that source. The flight returns
 * a valid file at once, or else walks the candidate addresses with several attempts each, writing
 * to a temporary file that is renamed when complete. The path table and the flights live in a
 * shared State, and the static coroutines take that State instead of the object, so they do not
 * depend on its lifetime. Probes use the same candidates but touch no files.
 */
#include "app/services/downloads/image_downloader.h"

#include "app/config/api_config.h"
#include "app/platform/http/http_client.h"
#include "app/platform/http/http_time_limit.h"
#include "app/platform/system/system_clock.h"
#include "app/services/downloads/body_streamer.h"
#include "app/services/downloads/download_texts.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/single_flight.h"
#include "app/utils/books/book_id.h"
#include "app/utils/files/partial_file.h"
#include "app/utils/network/http_reason_phrase.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

using namespace Qt::StringLiterals;

namespace {

// A picture's local name keeps to one path component and leaves room for the ".temp" of its download.
constexpr qsizetype kMaxNameBytes = 200;

// The length is counted in UTF-8 bytes, not characters, as file systems commonly limit it that
// way: 100 Cyrillic letters make 200 bytes and still pass, 101 do not.
bool isSafeBaseName(const QString &name)
{
    if (name.isEmpty() || name == u"." || name == u".." || name.toUtf8().size() > kMaxNameBytes)
        return false;
    return std::none_of(name.begin(), name.end(),
        [](QChar c) { return c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

// The extension without its dot, or empty when it is not 1 to 8 ASCII letters or digits.
// "photo.JPG" gives "JPG", while "a.jpg?x=1" gives nothing because of the "?" and "=".
QString imageExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    const QString extension = name.mid(dot + 1);
    const bool plain = !extension.isEmpty() && extension.size() <= 8
        && std::all_of(
            extension.begin(), extension.end(), [](QChar c) { return c.unicode() < 0x80 && c.isLetterOrNumber(); });
    return plain ? extension : QString();
}

// Pictures come over HTTPS, or over the back end's own plain-HTTP twin; never any other scheme or host.
bool isAllowedImageAddress(const ApiConfig &api, const QString &address)
{
    const QUrl url(address);
    // A bare path such as "/uploads/b1/images/a.png" parses as a valid QUrl but has no host, so it
    // is refused here.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    return url.scheme() == u"https" || (url.scheme() == u"http" && api.isAppOrigin(url));
}

HttpHeaders imageHeaders()
{
    return HttpHeaders {
        {"User-Agent", ImageDownloader::kUserAgent}, {"Accept", "image/*"}, {"Cache-Control", "no-cache"}};
}

QString statusText(int status)
{
    return u"HTTP %1: %2"_s.arg(status).arg(httpReasonPhrase(status));
}

// An exception_ptr can only be read by throwing it again, hence the throw and catch within one
// function.
QString failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    return u"unknown failure"_s;
}

} // namespace

struct ImageDownloader::State {
    QString bookId;
    QString bookDir;
    Dependencies deps;
    QHash<QString, QString> paths;
    // A std::map keeps its elements in place when others are added, so a flight in progress is not
    // moved when another source starts. Entries stay after their download ends, until dispose().
    std::map<QString, SingleFlight<QString>> inFlight;
};

ImageDownloader::ImageDownloader(QString bookId, QString bookDir, Dependencies dependencies)
{
    // Checked before anything is stored, because the identifier becomes a path component in the
    // addresses built by normalizeImageSource.
    requireValidBookId(bookId);
    m_state = std::make_shared<State>(State {std::move(bookId), std::move(bookDir), std::move(dependencies), {}, {}});
}

ImageDownloader::~ImageDownloader() = default;

const QString &ImageDownloader::bookId() const
{
    return m_state->bookId;
}

const QString &ImageDownloader::bookDir() const
{
    return m_state->bookDir;
}

// The paths depend only on the book folder and the source, so dropping the table costs no more
// than working them out again.
void ImageDownloader::dispose()
{
    m_state->paths.clear();
    m_state->inFlight.clear();
}

// "images/pic.png" is kept as "pic.png". A source ending in "/" has an empty last component and
// gets a hashed name, which is at most 39 characters long: "image_", 24 hex digits, a dot and 8
// characters of extension. The same source gives the same name in every run, so files from earlier
// runs are found again.
QString ImageDownloader::localImageName(const QString &source)
{
    const QString last = source.section(u'/', -1);
    if (isSafeBaseName(last))
        return last;
    // A name that could step out of images/ or cannot be a file name: one derived from the whole source instead.
    const QByteArray digest = QCryptographicHash::hash(source.toUtf8(), QCryptographicHash::Sha1).toHex().left(24);
    const QString extension = imageExtension(last);
    return u"image_"_s + QString::fromLatin1(digest) + (extension.isEmpty() ? QString() : u"."_s + extension);
}

// Works the path out on first use and remembers it. It does not look at the disk, so a path says
// nothing about whether the file exists.
QString ImageDownloader::getLocalImagePath(const QString &source)
{
    auto found = m_state->paths.constFind(source);
    if (found == m_state->paths.constEnd())
        found = m_state->paths.insert(source, m_state->bookDir + u"/images/"_s + localImageName(source));
    return *found;
}

// Brings the forms a source may take to one server path. For book "b1", "images/a.png",
// "/images/a.png" and "a.png" all become "/uploads/b1/images/a.png". A path already under
// "uploads/" only gets its leading slash, and a full address is returned unchanged.
QString ImageDownloader::normalizeImageSource(QStringView source, QStringView bookId)
{
    if (source.startsWith(u"http://") || source.startsWith(u"https://"))
        return source.toString();
    QString path = source.toString();
    if (path.startsWith(u'/'))
        path.remove(0, 1);
    if (path.startsWith(u"images/"))
        path = u"uploads/"_s + bookId.toString() + u'/' + path;
    else if (!path.startsWith(u"uploads/"))
        path = u"uploads/"_s + bookId.toString() + u"/images/"_s + path;
    return u'/' + path;
}

// The order of the list is the order in which addresses are tried. Each is trimmed, must pass
// isAllowedImageAddress and appears once. The list can be empty, which callers have to handle.
QStringList ImageDownloader::buildImageUrlCandidates(const State &state, const QString &source)
{
    const ApiConfig &api = state.deps.api;
    const QString normalized = normalizeImageSource(source, state.bookId);
    QStringList candidates;
    const auto add = [&](const QString &address) {
        const QString trimmed = address.trimmed();
        if (!trimmed.isEmpty() && !candidates.contains(trimmed) && isAllowedImageAddress(api, trimmed))
            candidates.append(trimmed);
    };
    add(api.resolvePublicDownloadUrl(normalized));
    for (const QString &address : api.publicDownloadCandidates(normalized))
        add(address);
    // This helps only when the source was itself a full address, since a bare path has no host and
    // is refused again.
    if (candidates.isEmpty())
        add(normalized);
    return candidates;
}

bool ImageDownloader::ensureImageDirectory(const State &state)
{
    return QDir().mkpath(state.bookDir + u"/images"_s);
}

// Judges by size and opening bytes, without decoding the picture. A missing file gives false with
// nothing to delete, while a file that fails the test is removed, so call this only on paths whose
// content may be thrown away.
bool ImageDownloader::passesPictureTest(const QString &path)
{
    try {
        const QFileInfo info(path);
        if (!info.isFile())
            return false;
        QByteArray head;
        // For a shorter file the head stays empty, matches no signature and falls through to the
        // removal.
        if (info.size() >= kMinimumBytes) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                head = file.read(12);
        }
        // JPEG files open with FF D8 and PNG files with 89 and "PNG". WEBP is a RIFF container
        // that names its format at byte 8, after a four-byte size, which is why twelve bytes are
        // read.
        const bool jpeg = head.startsWith("\xFF\xD8");
        const bool png = head.startsWith("\x89PNG");
        const bool webp = head.startsWith("RIFF") && head.mid(8, 4) == "WEBP";
        if (jpeg || png || webp)
            return true;
        // Too small or no picture: deleted, so that the next call fetches it again.
        QFile::remove(path);
    } catch (const std::exception &) {
    }
    return false;
}

// A running download writes under a ".temp" name, so this check neither sees nor deletes a
// half-written picture.
QCoro::Task<bool> ImageDownloader::isImageDownloaded(QString source)
{
    co_return passesPictureTest(getLocalImagePath(source));
}

QCoro::Task<QString> ImageDownloader::downloadImage(QString source)
{
    // The object itself is used only before the co_await. The flight holds its own copy of the
    // shared state.
    const std::shared_ptr<State> state = m_state;
    const QString localPath = getLocalImagePath(source);
    // A caller that finds the source downloading shares that download's result.
    QCoro::Task<QString> flight
        = state->inFlight[source].run([state, source, localPath] { return downloadOnce(state, source, localPath); });
    co_return co_await std::move(flight);
}

// The body of a flight. With two candidate addresses it makes up to six attempts, three on the
// first address before the second is tried. Failures of single attempts are caught inside the
// loop, and only the final one reaches the callers.
QCoro::Task<QString> ImageDownloader::downloadOnce(std::shared_ptr<State> state, QString source, QString localPath)
{
    if (passesPictureTest(localPath))
        co_return localPath;
    std::exception_ptr failure;
    bool fetched = false;
    try {
        if (!ensureImageDirectory(*state))
            throw std::runtime_error("cannot make the images folder");
        for (const QString &address : buildImageUrlCandidates(*state, source)) {
            for (int attempt = 1; attempt <= kAttempts && !fetched; ++attempt) {
                try {
                    QCoro::Task<> attemptTask = downloadImageWithRetry(state, address, localPath);
                    co_await std::move(attemptTask);
                    fetched = true;
                } catch (const std::exception &error) {
                    // Each failure replaces the one before, so the caller gets the reason of the
                    // last attempt.
                    failure = std::current_exception();
                    qDebug().noquote() << "Picture attempt" << attempt << "failed:" << error.what();
                }
                // The pause stands outside the handler because C++ does not allow co_await inside
                // a catch block. It lasts 1 s after the first attempt and 2 s after the second.
                // After the third there is none, and the next address follows at once.
                if (!fetched && attempt < kAttempts) {
                    QCoro::Task<> pause = state->deps.clock.delay(kPauseUnit * attempt);
                    co_await std::move(pause);
                }
            }
            if (fetched)
                break;
        }
        // Reached only when there was no candidate address, as a failed attempt would have set the
        // failure.
        if (!fetched && !failure) {
            throw std::runtime_error(u"Download failed after %1 attempts"_s.arg(kAttempts).toStdString());
        }
        // The server's content type proves nothing about the bytes, so the finished file itself is
        // tested.
        if (fetched && !passesPictureTest(localPath))
            throw std::runtime_error(DownloadTexts::imageInvalid.toStdString());
    } catch (const std::exception &) {
        failure = std::current_exception();
        fetched = false;
    }
    if (fetched)
        co_return localPath;
    // Each way to this point has set the failure, which std::rethrow_exception needs, since it
    // must not be given a null pointer.
    QFile::remove(localPath);
    qDebug().noquote() << "Picture download failed:" << failureText(failure);
    std::rethrow_exception(failure);
}

// One single attempt, in spite of the name: the repeating is done by downloadOnce. It reports
// failure by throwing, and a normal return means the file is under its final name.
QCoro::Task<> ImageDownloader::downloadImageWithRetry(std::shared_ptr<State> state, QString address, QString localPath)
{
    // Declared before the stream, so the client is destroyed after it.
    const std::unique_ptr<HttpClient> client = state->deps.makeClient();
    HttpRequest request("GET", QUrl(address));
    request.headers = imageHeaders();
    const CancellationToken abort;
    request.cancellation = abort;
    QCoro::Task<std::unique_ptr<HttpStream>> opening
        = openWithin(*client, state->deps.clock, kRequestTimeout, std::move(request));
    std::unique_ptr<HttpStream> stream = co_await std::move(opening);
    if (stream->status() != 200)
        throw std::runtime_error(statusText(stream->status()).toStdString());
    // An answer without a content type is let through, since downloadOnce tests the bytes later.
    // One that says "text/html", such as an error page sent with status 200, is refused before a
    // file is created.
    if (const std::optional<QByteArray> type = stream->headers().value("content-type");
        type && !type->startsWith("image/")) {
        throw std::runtime_error((DownloadTexts::imageNotAnImagePrefix + QString::fromLatin1(*type)).toStdString());
    }

    const QString temporary = localPath + u".temp"_s;
    // Clears what a process that stopped midway may have left under this name.
    QFile::remove(temporary);
    PartialFile file(temporary); // deleted on every failure below
    if (!file.open())
        throw std::runtime_error(file.errorString().toStdString());
    BodyStreamer::Options options;
    options.clock = &state->deps.clock;
    options.idleLimit = kBodyIdleTimeout;
    options.abort = abort;
    QCoro::Task<qint64> copying = BodyStreamer::copy(*stream, file, std::move(options));
    co_await std::move(copying);
    stream.reset();
    // A failed close has to stop the attempt here, before the rename would give an incomplete file
    // its final name.
    if (!file.close())
        throw std::runtime_error(file.errorString().toStdString());
    // The same limit as in passesPictureTest, but a failure here counts as a failed attempt and is
    // retried, whereas that test runs after the loop. 99 bytes fail and 100 pass.
    if (file.size() < kMinimumBytes) {
        throw std::runtime_error(
            (DownloadTexts::imageTooSmallPrefix + QString::number(file.size()) + u" bytes"_s).toStdString());
    }
    // A plain rename: a picture is small, and one cut short by a crash fails the picture test and is fetched again.
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(localPath).constData()) != 0)
        throw std::runtime_error(std::strerror(errno));
    // Comes after the rename, so that a throw before this point still leaves the temporary file to
    // be deleted.
    file.release();
}

// Asks the candidates in the order a download would use, once each and without retries, and stops
// at the first success.
QCoro::Task<ImageUrlProbe> ImageDownloader::testImageUrl(QString source)
{
    const std::shared_ptr<State> state = m_state;
    const QStringList candidates = buildImageUrlCandidates(*state, source);
    if (candidates.isEmpty())
        co_return ImageUrlProbe {.success = false, .error = DownloadTexts::imageNoCandidates};
    ImageUrlProbe last;
    for (const QString &address : candidates) {
        QCoro::Task<ImageUrlProbe> probing = testSingleImageUrl(state, address);
        last = co_await std::move(probing);
        if (last.success)
            break;
    }
    co_return last;
}

QCoro::Task<bool> ImageDownloader::probeImageUrl(QString source)
{
    QCoro::Task<ImageUrlProbe> probing = testImageUrl(std::move(source));
    const ImageUrlProbe probe = co_await std::move(probing);
    co_return probe.success;
}

// Uses HEAD, so the picture itself is not transferred. Failures become a result instead of an
// exception, which lets testImageUrl go on to the next address. The status code is set when the
// server answered and stays empty when the request itself failed.
QCoro::Task<ImageUrlProbe> ImageDownloader::testSingleImageUrl(std::shared_ptr<State> state, QString address)
{
    try {
        const std::unique_ptr<HttpClient> client = state->deps.makeClient();
        HttpRequest request("HEAD", QUrl(address));
        request.headers = {{"User-Agent", kUserAgent}, {"Accept", "image/*"}};
        QCoro::Task<HttpResponse> probing = sendWithin(*client, state->deps.clock, kProbeTimeout, std::move(request));
        const HttpResponse response = co_await std::move(probing);
        if (response.status != 200)
            co_return ImageUrlProbe {.statusCode = response.status, .error = u"HTTP %1"_s.arg(response.status)};
        const auto header = [&response](const QByteArray &name) -> std::optional<QString> {
            const std::optional<QByteArray> value = response.headers.value(name);
            return value ? std::optional<QString>(QString::fromLatin1(*value)) : std::nullopt;
        };
        // Status 200 alone makes a success. The type and length are passed on as the server stated
        // them, unjudged, and stay empty when their header is absent.
        co_return ImageUrlProbe {.success = true,
            .statusCode = response.status,
            .contentType = header("content-type"),
            .contentLength = header("content-length")};
    } catch (const std::exception &error) {
        co_return ImageUrlProbe {.error = QString::fromUtf8(error.what())};
    }
}
