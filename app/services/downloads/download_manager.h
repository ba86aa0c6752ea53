#pragma once

#include "app/models/books/book_model.h"
#include "app/models/downloads/download_progress.h"
#include "app/models/downloads/download_result.h"
#include "app/services/downloads/book_file_kind.h"
#include "app/services/downloads/download_client.h"
#include "app/utils/network/http_headers.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class ApiConfig;
class Clock;
class HttpClient;
class HttpStream;
struct HttpRequest;

// The folders of one book: <support>/books/<bookId> and its segments, audio and images folders.
struct BookDirectories {
    QString bookDir;
    QString segmentsDir;
    QString audioDir;
    QString imagesDir;
};

// Fills each book's folder under the application-support directory with its content document, its recorded
// narration and the narration's timeline, reporting progress as it goes. Bodies stream to a temporary file
// beside their target and reach the target's name by a rename, so a file under its final name is always whole;
// ZIP answers are unpacked on a worker. Holds nothing between requests; each request makes its own client and
// closes it when it ends.
class DownloadManager {
public:
    // The largest content document and timeline taken, whole or unpacked (45 MiB).
    static constexpr qint64 kMaxDocumentBytes = 47'185'920;
    static constexpr qint64 kDefaultMaxNarrationBytes = 2'147'483'648;
    // Pauses before the second and third try of a content address that got no answer.
    static constexpr std::chrono::seconds kFirstRetryPause {1};
    static constexpr std::chrono::seconds kSecondRetryPause {2};

    struct Dependencies {
        ApiConfig &api;
        Clock &clock;
        HttpClientFactory makeClient;
        // The signed-in user's access token, or none.
        std::function<QCoro::Task<std::optional<QString>>()> readToken;
        // The application-support directory, or none.
        std::function<QCoro::Task<std::optional<QString>>()> supportPath;
        // The library's record of a book, which names its content file.
        std::function<QCoro::Task<std::optional<BookModel>>(QString bookId)> findBook;
        // Stores a record the library did not have once its content is in place; none: not stored.
        std::function<QCoro::Task<>(BookModel book)> storeBook {};
        qint64 maxNarrationBytes = kDefaultMaxNarrationBytes;
    };

    explicit DownloadManager(Dependencies dependencies);

    // The process's manager, over the process's configuration, token store and library.
    static DownloadManager &instance();

    // The back end's base address: the primary API base.
    QString baseUrl() const;

    // Makes the book's folders where missing. Throws BookDocumentSecurityException for an identifier that cannot
    // name a folder (nothing is touched then); none without an application-support directory.
    QCoro::Task<std::optional<BookDirectories>> createBookDirectories(QString bookId);
    // Fetches the content document through a temporary folder and renames it over segments/book_segments.json.
    // The library's record names the content file; where the library lacks it, the caller's record does (a book
    // found live, not yet stored), and that record is stored once its document is in place.
    // Never throws: failures are an error event and a failed result.
    QCoro::Task<DownloadResult> downloadBookSegments(
        QString bookId, DownloadProgressCallback onProgress, std::optional<BookModel> record = std::nullopt);
    // The timeline (its failure does not stop the request), then the narration; progress 0..0.3 and 0.3..1.
    QCoro::Task<DownloadResult> downloadAudioAndTimeline(QString bookId, DownloadProgressCallback onProgress = {});
    QCoro::Task<DownloadResult> downloadTimelineFile(QString bookId, DownloadProgressCallback onProgress = {});
    QCoro::Task<DownloadResult> downloadAudioFile(QString bookId, DownloadProgressCallback onProgress = {});

    // The narration file, respectively its timeline, when it exists and is not empty.
    QCoro::Task<std::optional<QString>> getAudioFilePath(QString bookId);
    QCoro::Task<std::optional<QString>> getTimelineFilePath(QString bookId);
    QCoro::Task<bool> checkAudioExists(QString bookId);
    QCoro::Task<bool> checkTimelineExists(QString bookId);

    static bool isZipData(QByteArrayView bytes);

private:
    // What one address gave.
    enum class AddressOutcome {
        Stored, // the target is in place
        None, // the server answered (below 500) without a usable file
        Failed, // no answer, a cut body, a 5xx, or a file too large or unwritable
    };

    QCoro::Task<DownloadResult> downloadFile(QString bookId, BookFileKind kind, DownloadProgressCallback onProgress,
        QString targetPath, QStringList addresses);
    QCoro::Task<AddressOutcome> fetchAddress(HttpClient &client, BookFileKind kind, QString address, QString targetPath,
        DownloadProgressCallback onProgress);
    QCoro::Task<std::unique_ptr<HttpStream>> getWithRetry(HttpClient &client, HttpRequest request);
    QCoro::Task<HttpHeaders> withAuthHeaders(QUrl url, HttpHeaders headers);
    // The content addresses, and the caller's record when it was the one that named them.
    struct ContentSource {
        QStringList addresses;
        std::optional<BookModel> recordToStore;
    };
    QCoro::Task<ContentSource> contentSource(QString bookId, std::optional<BookModel> record);
    QStringList contentAddresses(const BookModel &book) const;
    QCoro::Task<> storeRecord(BookModel book);
    QCoro::Task<std::optional<QString>> narrationPath(QString bookId, QString fileName);
    QStringList timelineAddresses(const QString &bookId) const;
    QStringList audioAddresses(const QString &bookId) const;
    qint64 maxBytes(BookFileKind kind) const;

    Dependencies m_deps;
};
