#pragma once

#include "app/models/books/book_model.h"
#include "app/services/reader/reader_document.h"

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// What one load of a book's content ended with.
struct ReaderContent {
    enum class Outcome {
        Loaded, // the document was read: root, maps and segments are set
        NoSupportFolder, // no application-support folder: an empty book, no message
        Failed, // the content could not be fetched: an empty book and `error` for the red bar
        Broken, // the document stayed unreadable after one fresh download: `segments` is the error paragraph
        Abandoned, // the screen closed meanwhile
    };

    Outcome outcome = Outcome::Abandoned;
    ReaderDocument document;
    QString bookDirectoryPath;
    QString error;
};

// Reads a book's content document from its folder for the reader: downloads it when it is missing, and replaces
// a broken one once per reader. The broken file is kept aside until its replacement has arrived and reads, so a
// failed or offline download puts it back and the book is never lost. The reading runs on a worker.
class ReaderContentLoader {
public:
    struct Dependencies {
        // The book's folder from the checked book-id path function, or none without a support folder.
        std::function<QCoro::Task<std::optional<QString>>(QString bookId)> bookDirectory;
        // Fetches the content document into the book's folder; throws on failure. The record names the content
        // of a book the library does not hold yet.
        std::function<QCoro::Task<>(BookModel book)> downloadBook;
        std::function<QCoro::Task<>(QString bookId, bool downloaded)> updateDownloadStatus;
        // Records the document as the book's local file and the book as downloaded in the library.
        std::function<QCoro::Task<>(QString bookId, QString documentPath)> recordDownloaded;
    };

    static inline const QString kDocumentPath = QStringLiteral("/segments/book_segments.json");
    static inline const QString kAsideSuffix = QStringLiteral(".previous");

    explicit ReaderContentLoader(Dependencies dependencies);

    // `alive` answers whether the screen still wants the result; it is asked after every wait.
    QCoro::Task<ReaderContent> load(BookModel book, std::function<bool()> alive);

    bool brokenFileRetryUsed() const { return m_brokenFileRetryUsed; }

private:
    QCoro::Task<> markDownloaded(QString bookId, bool downloaded);
    QCoro::Task<ReaderContent> loadOnce(BookModel book, std::function<bool()> alive, bool replacing);

    Dependencies m_dependencies;
    bool m_brokenFileRetryUsed = false;
};
