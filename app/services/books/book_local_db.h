#pragma once

#include "app/models/books/book_category_model.h"
#include "app/models/books/book_model.h"
#include "app/models/books/transfer_job.h"
#include "app/storage/database_worker.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;

// What BookLocalDb::getBooks returns.
struct BookQuery {
    // Only this category's books; none or empty filters nothing.
    std::optional<QString> categoryId {};
    bool includeDeleted = false;
    bool includeInactive = false;
    // With a limit the rows come newest creation text first (then by id); without one, in table order.
    std::optional<qint64> limit {};
};
// What BookLocalDb::getCategories returns.
struct CategoryQuery {
    bool includeDeleted = false;
};
// The device-side columns of a book; only those given are written.
struct BookLocalState {
    std::optional<QString> localCoverPath {};
    std::optional<QString> localFilePath {};
    std::optional<bool> isDownloaded {};
    std::optional<double> readingProgress {};
};

// The device's copy of the book catalogue: the SQLite file books_offline.db with the tables books, categories
// and transfer_jobs. It stores rows only; merging, notices and deciding what to delete belong to its callers.
// Every statement runs on one worker thread, in the order the calls were made; the connection is opened (and
// the schema created or upgraded) by the first call and kept for the life of the object. Driver failures reach
// the caller unchanged as SqliteError; a failed open is tried again by the next call.
class BookLocalDb {
public:
    static constexpr int kSchemaVersion = 3;
    static inline const QString kFileName = QStringLiteral("books_offline.db");

    // The database lives in `databasesFolder` (made when missing; when it cannot be made, in fallbackFolder()).
    // The clock gives the stand-in for category creation times that a row lacks.
    BookLocalDb(QString databasesFolder, const Clock &clock);

    // The process's library, in defaultDatabasesFolder(), on the system clock.
    static BookLocalDb &instance();
    // "databases" in the application-support folder; empty when that folder is unknown.
    static QString defaultDatabasesFolder();
    // Where the file goes when its folder cannot be made: the SQLite driver's default databases folder.
    static QString fallbackFolder();

    // Opens the connection now rather than on the first query.
    QCoro::Task<> database();

    QCoro::Task<QList<BookModel>> getBooks(BookQuery query = {});
    // Deleted and inactive rows included.
    QCoro::Task<std::optional<BookModel>> getBookById(QString bookId);
    QCoro::Task<QMap<QString, BookModel>> getBooksMap();
    // One transaction: the whole list or nothing. An empty list does not touch the database.
    QCoro::Task<> upsertBooks(QList<BookModel> books);
    QCoro::Task<> markBooksDeleted(QStringList bookIds);
    QCoro::Task<> updateBookLocalState(QString bookId, BookLocalState state);

    QCoro::Task<QList<BookCategory>> getCategories(CategoryQuery query = {});
    QCoro::Task<QMap<QString, BookCategory>> getCategoriesMap();
    QCoro::Task<> upsertCategories(QList<BookCategory> categories);
    QCoro::Task<> markCategoriesDeleted(QStringList categoryIds);

    QCoro::Task<> upsertJob(TransferJob job);
    // Writes the given columns of the job's row. Throws std::invalid_argument, before touching the database,
    // for a name that is not a column of transfer_jobs.
    QCoro::Task<> updateJob(QString jobId, ordered_json columns);
    // Jobs not completed, most recently changed first.
    QCoro::Task<QList<TransferJob>> getJobs();

    // Empties the three tables in one transaction.
    QCoro::Task<> clearOfflineData();

    // True while statements are queued or running on the worker.
    bool isBusy() const { return m_worker.isBusy(); }

private:
    struct Connection;

    std::shared_ptr<Connection> m_connection;
    const Clock &m_clock;
    DatabaseWorker m_worker;
};
