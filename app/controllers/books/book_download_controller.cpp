/*
 * Runs a download attempt as one coroutine and turns its outcome into page state, announced by
 * changed(). startDownload() goes through session refresh, on-disk check, download, folder lookup
 * and library record in that order; success ends in navigate(), failure in an error text. While
 * the download runs, handleProgress() updates the same state and updateSpeed() derives the rate
 * from the previous sample.
 */
#include "app/controllers/books/book_download_controller.h"

#include "app/controllers/books/book_download_backend.h"
#include "app/controllers/books/book_download_texts.h"
#include "app/services/downloads/reader_facing_failure.h"
#include "app/utils/async/clock.h"

#include <QPointer>
#include <cmath>

using namespace Qt::StringLiterals;

BookDownloadController::BookDownloadController(
    BookModel book, Clock &clock, std::shared_ptr<BookDownloadBackend> backend, QObject *parent)
    : QObject(parent)
    , m_book(std::move(book))
    , m_clock(clock)
    , m_backend(std::move(backend))
{
    m_state.statusText = BookDownloadTexts::downloading;
}

BookDownloadController::~BookDownloadController() = default;

QCoro::Task<> BookDownloadController::startDownload()
{
    // Becomes null when the controller is destroyed. The coroutine may resume after that, so self
    // is checked after a co_await before any member is touched.
    QPointer self = this;
    // The backend stays alive for this attempt even when the page closes meanwhile.
    const std::shared_ptr<BookDownloadBackend> backend = m_backend;
    // A retry starts from a fresh state, but this flag is carried over, or the reader could be
    // requested twice.
    const bool navigated = m_state.hasNavigated;
    m_state = State {};
    m_state.statusText = BookDownloadTexts::downloading;
    m_state.hasNavigated = navigated;
    // Otherwise the first report of a retry would be measured against the bytes and time of the
    // previous attempt.
    m_lastSampleMicros.reset();
    m_lastSampleBytes = 0;
    emit changed();

    try {
        QCoro::Task<> refreshing = backend->refreshSessionIfExpiringSoon(kSessionThreshold);
        co_await std::move(refreshing);
    } catch (const std::exception &) {
        // A failed refresh never blocks the download.
    }
    if (!self)
        co_return;

    const QString bookId = m_book.id;
    try {
        QCoro::Task<bool> checking = backend->checkBookDownloaded(bookId);
        const bool onDisk = co_await std::move(checking);
        if (!self)
            co_return;
        if (onDisk) {
            QCoro::Task<double> reading = backend->getReadingProgress(bookId);
            const double progress = co_await std::move(reading);
            if (!self)
                co_return;
            // Set before navigate(), whose changed() signal lets listeners read the updated book.
            m_book.isDownloaded = true;
            m_book.readingProgress = progress;
            navigate();
            co_return;
        }

        // Reports after the page closed find no controller and are ignored.
        DownloadProgressCallback onProgress = [self](const DownloadProgress &report) {
            if (self)
                self->handleProgress(report);
        };
        QCoro::Task<DownloadResult> downloading = backend->downloadBookWithProgress(m_book, std::move(onProgress));
        const DownloadResult result = co_await std::move(downloading);
        if (!self)
            co_return; // closed meanwhile: nothing is recorded, no reader opens
        if (!result.success) {
            fail(result.message.value_or(BookDownloadTexts::downloadFailed));
            co_return;
        }

        QCoro::Task<std::optional<QString>> locating = backend->supportPath();
        const std::optional<QString> support = co_await std::move(locating);
        if (!self)
            co_return;
        // Sets the texts directly instead of through fail(), so isSessionError keeps the false it
        // got at the start of the attempt.
        if (!support) {
            m_state.errorText = BookDownloadTexts::storageRestricted;
            m_state.statusText = BookDownloadTexts::errorOccurred;
            emit changed();
            co_return;
        }
        const QString contentPath = *support + u"/books/"_s + bookId + u"/segments/book_segments.json"_s;
        // A copy in the coroutine's own frame: the cover is still cached when the page closes
        // during recording, and m_book is gone by then.
        const BookModel book = m_book;
        QCoro::Task<> recording = backend->recordDownloaded(bookId, contentPath);
        co_await std::move(recording);
        backend->cacheCoverInBackground(book);
        if (!self)
            co_return;
        m_book.isDownloaded = true;
        navigate();
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // The prefix does not hide a session failure, because isSessionRefreshError() looks for
        // its markers anywhere in the text.
        fail(BookDownloadTexts::downloadErrorPrefix + QString::fromUtf8(error.what()));
    }
}

void BookDownloadController::fail(QString text)
{
    // The markers are looked for in the raw text, not in what readerFacingFailure() returns.
    m_state.isSessionError = isSessionRefreshError(text);
    m_state.errorText = readerFacingFailure(text);
    m_state.statusText = BookDownloadTexts::errorOccurred;
    emit changed();
}

void BookDownloadController::navigate()
{
    emit changed();
    if (m_state.hasNavigated)
        return;
    // Set before the signal, so a slot that calls back into the controller cannot cause a second
    // request.
    m_state.hasNavigated = true;
    emit readerRequested();
}

void BookDownloadController::handleProgress(const DownloadProgress &report)
{
    // A report without a count keeps the last known one.
    const qint64 bytes = report.bytesDownloaded.value_or(m_state.downloadedBytes);
    const qint64 total = report.totalBytes.value_or(m_state.totalBytes);
    if (bytes >= 0)
        updateSpeed(bytes);
    m_state.progress = std::clamp(report.progress, 0.0, 1.0);
    m_state.downloadedBytes = bytes;
    // A total of zero or less does not replace one already known, so the byte text does not
    // disappear midway.
    if (total >= 1)
        m_state.totalBytes = total;
    // An error in a report changes only the status line; errorText waits for the result that
    // startDownload() receives.
    if (report.hasError)
        m_state.statusText = readerFacingFailure(report.errorMessage.value_or(BookDownloadTexts::errorOccurred));
    else if (report.isComplete)
        m_state.statusText = BookDownloadTexts::preparing;
    else
        m_state.statusText = BookDownloadTexts::downloading;
    emit changed();
}

void BookDownloadController::updateSpeed(qint64 bytes)
{
    const qint64 now = m_clock.steadyMicros();
    // The first report has nothing to compare with: it is only stored, the speed stays 0 and
    // speedText() shows the calculating text.
    if (m_lastSampleMicros) {
        const qint64 elapsedMs = (now - *m_lastSampleMicros) / 1000;
        const qint64 delta = bytes - m_lastSampleBytes;
        // Two reports within one millisecond, or a count that went down, keep the last speed.
        // Example: 512000 more bytes after 250 ms give 2048000 bytes per second, shown as 1.95 MB.
        if (elapsedMs > 0 && delta >= 0)
            m_state.speed = double(delta) * 1000.0 / double(elapsedMs);
    }
    m_lastSampleMicros = now;
    m_lastSampleBytes = bytes;
}

bool BookDownloadController::isIndeterminate() const
{
    return m_state.totalBytes <= 0 && m_state.progress == 0 && !m_state.errorText;
}

std::optional<QString> BookDownloadController::bytesText() const
{
    if (m_state.totalBytes <= 0)
        return std::nullopt;
    return formatBytes(double(m_state.downloadedBytes)) + u" / "_s + formatBytes(double(m_state.totalBytes));
}

QString BookDownloadController::speedText() const
{
    if (m_state.speed > 0)
        return formatBytes(m_state.speed) + BookDownloadTexts::perSecond;
    return BookDownloadTexts::calculating;
}

QString BookDownloadController::formatBytes(double bytes)
{
    // Written as a negation so that NaN also ends here, along with zero and negative counts.
    if (!(bytes > 0))
        return u"0 B"_s;
    static const char *const units[] = {"B", "KB", "MB", "GB"};
    double value = bytes;
    int unit = 0;
    // Stops at GB, the last entry of the table; larger values just grow in that unit.
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    // Keeps about three digits: 1536 bytes give 1.50 KB, 15360 give 15.0 KB and 153600 give 150
    // KB.
    const int decimals = value >= 100 ? 0 : value >= 10 ? 1 : 2;
    return QString::number(value, 'f', decimals) + u' ' + QLatin1StringView(units[unit]);
}

bool BookDownloadController::isSessionRefreshError(const QString &text)
{
    // The comparison is case-sensitive, which is why one phrase is listed with both a small and a
    // capital first letter.
    for (const QString &marker : {u"Кіру сессиясын жаңарту"_s, u"аккаунтқа қайта кіріңіз"_s,
             u"Аккаунтқа қайта кіріңіз"_s, u"Сессия аяқталды"_s}) {
        if (text.contains(marker))
            return true;
    }
    return false;
}
