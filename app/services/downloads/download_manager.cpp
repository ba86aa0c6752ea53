/*
 * Fetches a book's content document, narration and timeline into the book's folders under the
 * support path. A download makes those folders, builds a list of addresses and hands it to
 * downloadFile, which tries them in order through fetchAddress until one gives a stored file. A
 * body is streamed into a partial file first, then a worker thread turns it into the target file.
 * Content passes through a working folder of its own before it is moved into place, while
 * narration and timeline have their final path as the target. Errors inside downloadFile become a
 * failed result plus an error event.
 */
#include "app/services/downloads/download_manager.h"

#include "app/config/api_config.h"
#include "app/platform/http/http_client.h"
#include "app/platform/system/system_clock.h"
#include "app/services/downloads/body_streamer.h"
#include "app/services/downloads/download_texts.h"
#include "app/services/downloads/downloaded_body.h"
#include "app/utils/async/clock.h"
#include "app/utils/books/book_id.h"
#include "app/utils/files/atomic_file.h"
#include "app/utils/files/partial_file.h"
#include "engine/thread_hand_off.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kContentFile = u"book_segments.json"_s;
const QString kAudioFile = u"audio_book.mp3"_s;
const QString kTimelineFile = u"timeline.json"_s;
// A complete document of one paragraph, used when every address answered without content. The text
// is inserted without JSON escaping, so it must not hold quotes, backslashes or line breaks.
const QByteArray kPlaceholderDocument
    = R"([{"id":0,"text":")" + DownloadTexts::placeholderText.toUtf8() + R"(","type":"paragraph"}])";

DownloadProgress completion()
{
    return DownloadProgress {.progress = 1.0, .isComplete = true};
}

DownloadProgress failureEvent(const QString &message)
{
    return DownloadProgress {.progress = 0.0, .hasError = true, .errorMessage = message};
}

DownloadResult failure(const QString &message)
{
    return DownloadResult {.success = false, .message = message};
}

QString failureText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// Calling an empty std::function throws, so this check is what makes the callback optional.
void notify(const DownloadProgressCallback &onProgress, const DownloadProgress &event)
{
    if (onProgress)
        onProgress(event);
}

// A file that is there and holds at least one byte (an empty file is fetched again).
bool isNonEmptyFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

// A missing, malformed, zero or negative length gives nullopt. The progress code divides by this
// value, so 0 must not get through.
std::optional<qint64> declaredLength(const HttpStream &stream)
{
    bool ok = false;
    const qint64 length = stream.headers().value("content-length").value_or(QByteArray()).trimmed().toLongLong(&ok);
    return ok && length > 0 ? std::optional<qint64>(length) : std::nullopt;
}

// The parameter name is matched in any case and the value keeps its own: text/plain;
// Charset="UTF-8" gives UTF-8. The 8 is the length of "charset=". Without the parameter the answer
// is empty.
QByteArray declaredCharset(const HttpStream &stream)
{
    const QByteArray type = stream.headers().value("content-type").value_or(QByteArray());
    for (const QByteArray &parameter : type.split(';')) {
        const QByteArray trimmed = parameter.trimmed();
        if (trimmed.toLower().startsWith("charset="))
            return trimmed.mid(8).trimmed().replace('"', QByteArray());
    }
    return {};
}

// Only the bytes reach the caller of the narration downloads; the book content passes them on itself.
DownloadProgressCallback withoutByteCounts(DownloadProgressCallback onProgress)
{
    // An empty callback must stay empty: a wrapper around it would pass the later checks for a
    // callback and then throw when called.
    if (!onProgress)
        return {};
    return [onProgress](const DownloadProgress &event) {
        DownloadProgress plain = event;
        plain.bytesDownloaded.reset();
        plain.totalBytes.reset();
        onProgress(plain);
    };
}

// Keeps the low 48 bits and pads them to 12 hex digits, so 0xab becomes 0000000000ab.
QString uniqueSuffix()
{
    return u"%1"_s.arg(QRandomGenerator::system()->generate64() & 0xffffffffffffull, 12, 16, QLatin1Char('0'));
}

const QString kDownloadFolderPrefix = u".download-"_s;

// The working folders of the content downloads under way in this process (UI thread only). Any other one in a
// book's segments folder was left by a run that was killed before it could remove it.
QSet<QString> &downloadFoldersInUse()
{
    static QSet<QString> folders;
    return folders;
}

void removeLeftDownloadFolders(const QString &segmentsDir)
{
    // The folder names start with a dot, so on Unix they are listed only with QDir::Hidden.
    // Symbolic links are left out, so a link with such a name is not followed.
    const QFileInfoList left = QDir(segmentsDir)
                                   .entryInfoList({kDownloadFolderPrefix + u'*'},
                                       QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &folder : left) {
        // Compared as absolute paths, so use() must be given the path in the same form.
        if (!downloadFoldersInUse().contains(folder.absoluteFilePath()))
            QDir(folder.absoluteFilePath()).removeRecursively();
    }
}

// A download's working folder, removed with its contents when the scope ends, whatever happened.
struct RemoveFolderOnExit {
    QString path;
    // Meant for one call per object: a second call would replace the path without removing the
    // first folder.
    void use(QString folder)
    {
        path = std::move(folder);
        downloadFoldersInUse().insert(path);
    }
    // May be called early and again by the destructor, since the cleared path turns the second
    // call into nothing. The check for an empty path matters: QDir takes an empty path as the
    // current directory, which would then be deleted with its contents.
    void remove()
    {
        if (path.isEmpty())
            return;
        QDir(path).removeRecursively();
        downloadFoldersInUse().remove(path);
        path.clear();
    }
    ~RemoveFolderOnExit() { remove(); }
};

} // namespace

DownloadManager::DownloadManager(Dependencies dependencies)
    : m_deps(std::move(dependencies))
{
}

QString DownloadManager::baseUrl() const
{
    return m_deps.api.primaryBaseUrl();
}

bool DownloadManager::isZipData(QByteArrayView bytes)
{
    return DownloadedBody::isZipData(bytes);
}

// The same cap limits the streamed body and is passed on to the storing step. Content and timeline
// share the document limit.
qint64 DownloadManager::maxBytes(BookFileKind kind) const
{
    return kind == BookFileKind::Audio ? m_deps.maxNarrationBytes : kMaxDocumentBytes;
}

// Answers nullopt when there is no support path and throws when a folder cannot be made. Folders
// that exist already are fine for mkpath, so each download can call this again.
QCoro::Task<std::optional<BookDirectories>> DownloadManager::createBookDirectories(QString bookId)
{
    // Comes first because the id becomes a folder name in the paths below.
    requireValidBookId(bookId);
    QCoro::Task<std::optional<QString>> locating = m_deps.supportPath();
    const std::optional<QString> support = co_await std::move(locating);
    if (!support)
        co_return std::nullopt;
    const QString bookDir = *support + u"/books/"_s + bookId;
    BookDirectories dirs {bookDir, bookDir + u"/segments"_s, bookDir + u"/audio"_s, bookDir + u"/images"_s};
    for (const QString &folder : {dirs.bookDir, dirs.segmentsDir, dirs.audioDir, dirs.imagesDir}) {
        if (!QDir().mkpath(folder))
            throw std::runtime_error(u"cannot make folder %1"_s.arg(folder).toStdString());
    }
    co_return dirs;
}

QCoro::Task<HttpHeaders> DownloadManager::withAuthHeaders(QUrl url, HttpHeaders headers)
{
    // Only a default: the Accept header that fetchAddress sets for content stays as it is.
    headers.setIfAbsent("Accept", "application/json");
    // The token goes only to the back end's own HTTPS origins, never to a mirror's plain-HTTP twin or elsewhere.
    if (url.scheme() != u"https" || !m_deps.api.isAppOrigin(url))
        co_return headers;
    // Read anew for each call, so a changed token is used from the next address on. A missing or
    // blank token sends the request without an Authorization header.
    QCoro::Task<std::optional<QString>> reading = m_deps.readToken();
    const std::optional<QString> token = co_await std::move(reading);
    const QString trimmed = token.value_or(QString()).trimmed();
    if (!trimmed.isEmpty())
        headers.set("Authorization", "Bearer " + trimmed.toUtf8());
    co_return headers;
}

// Makes up to three attempts. Errors other than HttpError are not tried again and go straight to
// the caller.
QCoro::Task<std::unique_ptr<HttpStream>> DownloadManager::getWithRetry(HttpClient &client, HttpRequest request)
{
    // Only a request without an answer is tried again; an answer of any status ends the attempts.
    const std::chrono::milliseconds pauses[] = {kFirstRetryPause, kSecondRetryPause};
    for (int attempt = 0;; ++attempt) {
        try {
            QCoro::Task<std::unique_ptr<HttpStream>> opening = client.open(request);
            std::unique_ptr<HttpStream> stream = co_await std::move(opening);
            co_return stream;
        } catch (const HttpError &error) {
            // The third failure, attempt 2, is thrown on, so the index into the two pauses below
            // stays at 0 or 1.
            if (attempt >= 2)
                throw;
            qDebug().noquote() << "Content request failed, trying again:" << error.detail();
        }
        // Stands after the handler because co_await is not allowed inside a catch block.
        QCoro::Task<> pause = m_deps.clock.delay(pauses[attempt]);
        co_await std::move(pause);
    }
}

QCoro::Task<DownloadManager::AddressOutcome> DownloadManager::fetchAddress(
    HttpClient &client, BookFileKind kind, QString address, QString targetPath, DownloadProgressCallback onProgress)
{
    // Whatever goes wrong while one address is served sends the download on to the next address.
    try {
        const QUrl url(address);
        HttpHeaders headers;
        if (kind == BookFileKind::Segments)
            headers.set("Accept", "application/json, text/plain");
        HttpRequest request("GET", url);
        QCoro::Task<HttpHeaders> heading = withAuthHeaders(url, std::move(headers));
        request.headers = co_await std::move(heading);

        // Content addresses are tried again after a lost request; narration addresses once each.
        QCoro::Task<std::unique_ptr<HttpStream>> opening
            = kind == BookFileKind::Segments ? getWithRetry(client, request) : client.open(request);
        std::unique_ptr<HttpStream> stream = co_await std::move(opening);
        if (stream->status() != 200) {
            qDebug().noquote() << "Download answered" << stream->status();
            // A 404 gives None and a 503 gives Failed: a server in trouble may still have the
            // file.
            co_return stream->status() < 500 ? AddressOutcome::None : AddressOutcome::Failed;
        }

        const std::optional<qint64> total = declaredLength(*stream);
        const QByteArray charset = declaredCharset(*stream);
        // The body goes beside the target and not into it, because downloadFile takes a non-empty
        // target for a finished download. A transfer cut halfway must not look like one.
        PartialFile body(PartialFile::pathBeside(targetPath));
        if (!body.open())
            throw std::runtime_error(body.errorString().toStdString());
        BodyStreamer::Options options;
        options.maxBytes = maxBytes(kind);
        // Without a declared length no fraction can be formed, so the caller hears nothing until
        // completion. With 500 of 2000 bytes received the event carries 0.25.
        if (total && onProgress) {
            options.onPiece = [onProgress, total = *total](qint64 received) {
                onProgress(DownloadProgress {
                    .progress = double(received) / double(total), .bytesDownloaded = received, .totalBytes = total});
            };
        }
        QCoro::Task<qint64> copying = BodyStreamer::copy(*stream, body, std::move(options));
        co_await std::move(copying);
        // The body is complete, so the stream need not stay open during the storing step.
        stream.reset();
        // A failed close ends this address before the worker gets to see the file.
        if (!body.close())
            throw std::runtime_error(body.errorString().toStdString());

        // Unpacking, parsing and syncing a large file would hold up the UI thread: they run on a worker, which
        // takes the body file over.
        body.release();
        // The lambda holds copies only, because it runs on another thread.
        QCoro::Task<DownloadedBody::Result> storing
            = threadHandOff::run([kind, bodyPath = body.path(), targetPath, charset, cap = maxBytes(kind)] {
                  return DownloadedBody::store(kind, bodyPath, targetPath, charset, cap);
              });
        const DownloadedBody::Result stored = co_await storing;
        switch (stored.outcome) {
        case DownloadedBody::Outcome::Stored:
            co_return AddressOutcome::Stored;
        case DownloadedBody::Outcome::Unusable:
            qDebug().noquote() << "Download gave no usable file:" << stored.error;
            co_return AddressOutcome::None;
        case DownloadedBody::Outcome::Failed:
            qDebug().noquote() << "Download could not be stored:" << stored.error;
            co_return AddressOutcome::Failed;
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << "Download failed:" << failureText(error);
    }
    co_return AddressOutcome::Failed;
}

// Tries the addresses in order and stops at the first stored file. Exceptions do not leave this
// method: they become a failed result and an error event.
QCoro::Task<DownloadResult> DownloadManager::downloadFile(
    QString bookId, BookFileKind kind, DownloadProgressCallback onProgress, QString targetPath, QStringList addresses)
{
    try {
        // A non-empty target counts as done and no request is made, so a narration must be removed
        // before it can be fetched again. The content download passes a path in a new folder and
        // so gets past this check.
        if (isNonEmptyFile(targetPath)) {
            notify(onProgress, completion());
            co_return DownloadResult {.success = true, .path = targetPath};
        }
        const std::unique_ptr<HttpClient> client = m_deps.makeClient();
        // The server said it has no such file only when every address answered, below 500, without one.
        bool serverHasNone = !addresses.isEmpty();
        for (const QString &address : addresses) {
            QCoro::Task<AddressOutcome> fetching = fetchAddress(*client, kind, address, targetPath, onProgress);
            const AddressOutcome outcome = co_await std::move(fetching);
            if (outcome == AddressOutcome::Stored) {
                notify(onProgress, completion());
                co_return DownloadResult {.success = true, .path = targetPath};
            }
            // One Failed settles it: None, Failed, None leaves false, and the download ends as an
            // error. An empty address list is false from the start.
            serverHasNone = serverHasNone && outcome == AddressOutcome::None;
        }
        // A missing narration is an error, while content gets the placeholder paragraph and a
        // timeline gets an empty array. The "[]" is two bytes long, so the check at the top finds
        // it next time and the server is not asked again.
        if (serverHasNone && kind != BookFileKind::Audio) {
            const bool content = kind == BookFileKind::Segments;
            QString error;
            if (!writeFileAtomically(targetPath, content ? kPlaceholderDocument : QByteArray("[]"), &error))
                throw std::runtime_error(error.toStdString());
            notify(onProgress, completion());
            if (content)
                co_return DownloadResult {.success = true, .path = targetPath, .isPlaceholder = true};
            co_return DownloadResult {
                .success = true, .path = targetPath, .message = DownloadTexts::emptyTimelineCreated};
        }
        qDebug().noquote() << "Every address failed for book" << bookId;
        notify(onProgress, failureEvent(DownloadTexts::allAttemptsFailed));
        co_return failure(DownloadTexts::allAttemptsFailed);
    } catch (const std::exception &error) {
        const QString text = failureText(error);
        // The event carries the prefix, the result only the bare error text.
        notify(onProgress, failureEvent(DownloadTexts::downloadErrorPrefix + text));
        co_return failure(text);
    }
}

// The order is the order of the attempts: a later address is asked only when the earlier ones gave
// no stored file.
QStringList DownloadManager::timelineAddresses(const QString &bookId) const
{
    const QString base = baseUrl();
    return {base + u"/uploads/"_s + bookId + u"/timeline.json"_s,
        base + u"/api/Books/"_s + bookId + u"/download?mode=audio_book"_s,
        base + u"/api/Books/"_s + bookId + u"/timeline"_s, base + u"/api/timeline/"_s + bookId,
        m_deps.api.apiUrl(u"/uploads/"_s + bookId + u"/timeline.json"_s)};
}

// Asked in this order, once each, since fetchAddress repeats lost requests only for content.
QStringList DownloadManager::audioAddresses(const QString &bookId) const
{
    const QString base = baseUrl();
    return {base + u"/uploads/"_s + bookId + u"/audio_book.mp3"_s,
        base + u"/api/Books/"_s + bookId + u"/download?mode=audio"_s,
        m_deps.api.apiUrl(u"/uploads/"_s + bookId + u"/audio_book.mp3"_s)};
}

// A record names the content file by its segments path, else its file address; only HTTPS addresses are used.
QStringList DownloadManager::contentAddresses(const BookModel &book) const
{
    // A blank segments path counts as missing, so the file address gets its turn.
    std::optional<QString> path = book.bookSegmentsPath;
    if (!path || path->trimmed().isEmpty())
        path = book.fileUrl;
    if (!path || path->trimmed().isEmpty())
        return {};
    QStringList addresses;
    for (const QString &candidate : m_deps.api.publicDownloadCandidates(path->trimmed(), DownloadScheme::HttpsOnly)) {
        const QUrl url(candidate);
        if (url.isValid() && url.scheme() == u"https" && !url.host().isEmpty())
            addresses.append(candidate);
    }
    return addresses;
}

// The library's record comes first; the caller's one is used only when the stored one is missing
// or gives no address.
QCoro::Task<DownloadManager::ContentSource> DownloadManager::contentSource(
    QString bookId, std::optional<BookModel> record)
{
    QCoro::Task<std::optional<BookModel>> finding = m_deps.findBook(bookId);
    const std::optional<BookModel> stored = co_await std::move(finding);
    ContentSource source;
    if (stored)
        source.addresses = contentAddresses(*stored);
    // The id must match, or another book's document would be saved in this book's folder.
    if (source.addresses.isEmpty() && record && record->id == bookId) {
        // A book reached before the library stored it (a live search, an author page, an article).
        source.addresses = contentAddresses(*record);
        // Set only when the library has no record of the book, so a stored record is not
        // overwritten by the caller's copy.
        if (!stored && !source.addresses.isEmpty())
            source.recordToStore = std::move(record);
    }
    co_return source;
}

QCoro::Task<> DownloadManager::storeRecord(BookModel book)
{
    // The function for storing is optional; without it the record is dropped.
    if (!m_deps.storeBook)
        co_return;
    // The document is in place either way; a library that cannot take the record only costs the next lookup.
    try {
        QCoro::Task<> storing = m_deps.storeBook(std::move(book));
        co_await std::move(storing);
    } catch (const std::exception &error) {
        qDebug().noquote() << "Downloaded book not stored in the library:" << failureText(error);
    }
}

// The folders are made outside any try block, so an exception, for instance for a folder that
// cannot be made, reaches the caller. A missing support path gives a failed result without a
// progress event.
QCoro::Task<DownloadResult> DownloadManager::downloadTimelineFile(QString bookId, DownloadProgressCallback onProgress)
{
    QCoro::Task<std::optional<BookDirectories>> creating = createBookDirectories(bookId);
    const std::optional<BookDirectories> dirs = co_await std::move(creating);
    if (!dirs)
        co_return failure(DownloadTexts::storageUnavailable);
    QCoro::Task<DownloadResult> downloading = downloadFile(bookId, BookFileKind::Timeline,
        withoutByteCounts(std::move(onProgress)), dirs->audioDir + u'/' + kTimelineFile, timelineAddresses(bookId));
    DownloadResult result = co_await std::move(downloading);
    co_return result;
}

QCoro::Task<DownloadResult> DownloadManager::downloadAudioFile(QString bookId, DownloadProgressCallback onProgress)
{
    QCoro::Task<std::optional<BookDirectories>> creating = createBookDirectories(bookId);
    const std::optional<BookDirectories> dirs = co_await std::move(creating);
    if (!dirs)
        co_return failure(DownloadTexts::storageUnavailable);
    QCoro::Task<DownloadResult> downloading = downloadFile(bookId, BookFileKind::Audio,
        withoutByteCounts(std::move(onProgress)), dirs->audioDir + u'/' + kAudioFile, audioAddresses(bookId));
    DownloadResult result = co_await std::move(downloading);
    co_return result;
}

QCoro::Task<DownloadResult> DownloadManager::downloadAudioAndTimeline(
    QString bookId, DownloadProgressCallback onProgress)
{
    try {
        // The finished timeline is reported as 0.3 with isComplete false, since the narration is
        // still to come.
        const DownloadProgressCallback timelineProgress = [onProgress](const DownloadProgress &event) {
            notify(onProgress,
                DownloadProgress {.progress = event.progress * 0.3,
                    .isComplete = false,
                    .hasError = event.hasError,
                    .errorMessage = event.errorMessage});
        };
        // A timeline that cannot be had does not keep the narration from downloading.
        QCoro::Task<DownloadResult> timeline = downloadTimelineFile(bookId, timelineProgress);
        // The result is ignored, but an exception is not: if the book's folders cannot be made,
        // the handler below ends the whole download.
        co_await std::move(timeline);
        const DownloadProgressCallback audioProgress = [onProgress](const DownloadProgress &event) {
            notify(onProgress,
                DownloadProgress {.progress = 0.3 + 0.7 * event.progress,
                    .isComplete = event.isComplete,
                    .hasError = event.hasError,
                    .errorMessage = event.errorMessage});
        };
        QCoro::Task<DownloadResult> narration = downloadAudioFile(bookId, audioProgress);
        const DownloadResult audio = co_await std::move(narration);
        if (!audio.success)
            co_return audio;
        co_return DownloadResult {.success = true, .path = audio.path};
    } catch (const std::exception &error) {
        const QString text = failureText(error);
        notify(onProgress, failureEvent(DownloadTexts::downloadErrorPrefix + text));
        co_return failure(text);
    }
}

// Loads into a working folder and moves the document into place at the end, so a document already
// there stays untouched until a new one is ready. Unlike the narration downloads it does not stop
// at an existing file, so calling it again refreshes the content.
QCoro::Task<DownloadResult> DownloadManager::downloadBookSegments(
    QString bookId, DownloadProgressCallback onProgress, std::optional<BookModel> record)
{
    notify(onProgress, DownloadProgress {});
    // Its path is empty until use() is called, so leaving before that removes nothing.
    RemoveFolderOnExit temporary;
    try {
        QCoro::Task<std::optional<BookDirectories>> creating = createBookDirectories(bookId);
        const std::optional<BookDirectories> dirs = co_await std::move(creating);
        if (!dirs)
            throw std::runtime_error(DownloadTexts::storageUnavailable.toStdString());
        QCoro::Task<ContentSource> addressing = contentSource(bookId, std::move(record));
        ContentSource source = co_await std::move(addressing);
        // An empty list is not handled here: downloadFile answers it with the allAttemptsFailed
        // error.
        const QStringList addresses = source.addresses;

        // Each download works in a folder of its own: two downloads of one book never share a file.
        removeLeftDownloadFolders(dirs->segmentsDir);
        // Registered before the folder is made, so the clean-up of another download never meets it
        // as an unknown folder.
        temporary.use(QFileInfo(dirs->segmentsDir + u'/' + kDownloadFolderPrefix + uniqueSuffix()).absoluteFilePath());
        if (!QDir().mkpath(temporary.path))
            throw std::runtime_error(u"cannot make folder %1"_s.arg(temporary.path).toStdString());
        const DownloadProgressCallback contentProgress = [onProgress](const DownloadProgress &event) {
            if (event.isComplete)
                return; // the caller hears of completion once the file is in its place
            // Events without byte counts, such as errors, have nothing to scale and pass
            // unchanged.
            if (event.hasError || !event.bytesDownloaded) {
                notify(onProgress, event);
                return;
            }
            // The transfer fills the range up to 0.95 and the rest is kept for moving the file.
            // With 1000 of 4000 bytes the event carries 0.95 * 0.25 = 0.2375. The clamp holds the
            // fraction at 1 if more bytes arrive than were declared.
            const qint64 total = event.totalBytes.value_or(0);
            const double fraction
                = total > 0 ? std::clamp(double(*event.bytesDownloaded) / double(total), 0.0, 1.0) : 0.0;
            notify(onProgress,
                DownloadProgress {
                    .progress = 0.95 * fraction, .bytesDownloaded = event.bytesDownloaded, .totalBytes = total});
        };
        const QString fetched = temporary.path + u'/' + kContentFile;
        QCoro::Task<DownloadResult> downloading
            = downloadFile(bookId, BookFileKind::Segments, contentProgress, fetched, addresses);
        const DownloadResult result = co_await std::move(downloading);
        // downloadFile has already sent the error event, so none is sent here.
        if (!result.success)
            co_return result;

        const QString finalPath = dirs->segmentsDir + u'/' + kContentFile;
        bool isPlaceholder = result.isPlaceholder;
        if (isPlaceholder && isNonEmptyFile(finalPath)) {
            // The server has nothing now, but the document already here stays: a placeholder never replaces it.
            isPlaceholder = false;
        } else {
            // The move runs on a worker thread and hands its error back as text. An empty string
            // means success; other text is thrown below and ends in this method's handler.
            QCoro::Task<QString> committing = threadHandOff::run([fetched, finalPath] {
                QString error;
                return PartialFile::commit(fetched, finalPath, &error) ? QString() : error;
            });
            const QString commitError = co_await committing;
            if (!commitError.isEmpty())
                throw std::runtime_error(commitError.toStdString());
        }
        // Removed ahead of the destructor, so the working folder is gone before the caller hears
        // of completion.
        temporary.remove();
        // The file is often absent; QFile::remove then answers false, which is ignored.
        QFile::remove(finalPath + u".decompressed"_s);
        // Tests the flag of the result and not the local one, which is also false when an older
        // document was kept. The record is stored only when this download brought real content.
        if (source.recordToStore && !result.isPlaceholder) {
            QCoro::Task<> storing = storeRecord(std::move(*source.recordToStore));
            co_await std::move(storing);
        }
        // Sent last, when the document is in its place and the library has been offered the
        // record.
        notify(onProgress, completion());
        co_return DownloadResult {.success = true, .path = finalPath, .isPlaceholder = isPlaceholder};
    } catch (const std::exception &error) {
        const QString text = failureText(error);
        notify(onProgress, failureEvent(text));
        co_return failure(text);
    }
}

// Only looks and makes no folders. A bad id, a missing support path, an absent or empty file and
// an exception all give nullopt, so callers need no error handling of their own.
QCoro::Task<std::optional<QString>> DownloadManager::narrationPath(QString bookId, QString fileName)
{
    try {
        if (!isValidBookId(bookId))
            co_return std::nullopt;
        QCoro::Task<std::optional<QString>> locating = m_deps.supportPath();
        const std::optional<QString> support = co_await std::move(locating);
        if (!support)
            co_return std::nullopt;
        const QString path = *support + u"/books/"_s + bookId + u"/audio/"_s + fileName;
        if (isNonEmptyFile(path))
            co_return path;
    } catch (const std::exception &) {
    }
    co_return std::nullopt;
}

// Not a coroutine itself: it passes on narrationPath's task, and that coroutine owns the moved id.
QCoro::Task<std::optional<QString>> DownloadManager::getAudioFilePath(QString bookId)
{
    return narrationPath(std::move(bookId), kAudioFile);
}

QCoro::Task<std::optional<QString>> DownloadManager::getTimelineFilePath(QString bookId)
{
    return narrationPath(std::move(bookId), kTimelineFile);
}

// An empty file counts as absent, just as in downloadFile, so false means that a download would
// ask the server.
QCoro::Task<bool> DownloadManager::checkAudioExists(QString bookId)
{
    QCoro::Task<std::optional<QString>> locating = getAudioFilePath(std::move(bookId));
    const std::optional<QString> path = co_await std::move(locating);
    co_return path.has_value();
}

// A timeline stored as "[]" counts as present, although it holds no entries.
QCoro::Task<bool> DownloadManager::checkTimelineExists(QString bookId)
{
    QCoro::Task<std::optional<QString>> locating = getTimelineFilePath(std::move(bookId));
    const std::optional<QString> path = co_await std::move(locating);
    co_return path.has_value();
}
