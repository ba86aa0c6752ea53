#pragma once

#include "app/models/books/book_model.h"
#include "app/models/downloads/download_progress.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class BookDownloadBackend;
class Clock;

// The download page's state and rules: refreshes the session, downloads the book's content with progress, speed
// and byte counts, records the book as downloaded, and asks once for the reader when the content is on disk. A
// download outlives a closed page: its progress is then ignored and its result neither recorded nor opened.
class BookDownloadController : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kSessionThreshold {120};

    struct State {
        double progress = 0;
        qint64 downloadedBytes = 0;
        qint64 totalBytes = 0;
        double speed = 0;
        QString statusText;
        std::optional<QString> errorText {};
        bool isSessionError = false;
        bool hasNavigated = false;
    };

    BookDownloadController(
        BookModel book, Clock &clock, std::shared_ptr<BookDownloadBackend> backend, QObject *parent = nullptr);
    ~BookDownloadController() override;

    // The whole attempt; also the retry.
    QCoro::Task<> startDownload();
    void handleProgress(const DownloadProgress &report);

    const State &state() const { return m_state; }
    // The book with the download and reading fields the page set.
    const BookModel &book() const { return m_book; }
    bool isIndeterminate() const;
    std::optional<QString> bytesText() const;
    QString speedText() const;

    static QString formatBytes(double bytes);
    static bool isSessionRefreshError(const QString &text);

signals:
    void changed();
    // The content is on disk: the reader should take the page's place. Emitted at most once.
    void readerRequested();

private:
    void updateSpeed(qint64 bytes);
    void fail(QString text);
    void navigate();

    BookModel m_book;
    Clock &m_clock;
    std::shared_ptr<BookDownloadBackend> m_backend;
    State m_state;
    // Steady microseconds of the previous report: a change of the wall clock cannot make a negative rate.
    std::optional<qint64> m_lastSampleMicros;
    qint64 m_lastSampleBytes = 0;
};
