/*
 * Stores books, categories and transfer jobs in one SQLite file and hands them out as model
 * objects. Each public operation builds its SQL or rows on the caller's side, then runs the
 * database work as a job on m_worker and awaits the result. These jobs share one Connection, which
 * opens the file and brings its schema up to date when the first of them needs it. Removing books
 * or categories normally only sets their deleted flag, which the list reads filter on;
 * clearOfflineData is what really empties the tables.
 */
#include "app/services/books/book_local_db.h"

#include "app/platform/system/system_clock.h"
#include "app/storage/db_service.h"
#include "app/storage/sqlite_database.h"
#include "app/storage/sqlite_statement.h"
#include "app/utils/async/clock.h"
#include "engine/application_paths.h"

#include <QDir>
#include <array>
#include <stdexcept>
#include <string>

namespace {

// IF NOT EXISTS leaves an older books table as it is, so a column added here later also needs a
// step in checkColumns to reach existing files. updatedAt is NOT NULL without a default, so a row
// must bring a value for it, while deleted, isActive, isDownloaded and readingProgress fall back
// to their defaults when left out.
constexpr const char *kCreateBooks = "CREATE TABLE IF NOT EXISTS books ("
                                     "id TEXT PRIMARY KEY, "
                                     "title TEXT, "
                                     "categoryId TEXT, "
                                     "thumbnailUrl TEXT, "
                                     "coverUrl TEXT, "
                                     "localCoverPath TEXT, "
                                     "fileUrl TEXT, "
                                     "localFilePath TEXT, "
                                     "updatedAt INTEGER NOT NULL, "
                                     "deleted INTEGER NOT NULL DEFAULT 0, "
                                     "isActive INTEGER NOT NULL DEFAULT 1, "
                                     "author TEXT, "
                                     "createdAt TEXT, "
                                     "publishDate TEXT, "
                                     "bookSegmentsPath TEXT, "
                                     "timelineJsonPath TEXT, "
                                     "audioBookPath TEXT, "
                                     "imagePaths TEXT, "
                                     "downloadStatus INTEGER, "
                                     "readingStatus INTEGER, "
                                     "lastDownloadDate TEXT, "
                                     "progressPercentage INTEGER, "
                                     "lastReadDate TEXT, "
                                     "description TEXT, "
                                     "isDownloaded INTEGER NOT NULL DEFAULT 0, "
                                     "readingProgress REAL NOT NULL DEFAULT 0)";

// Unlike in books, isActive may be NULL here and has no default; getCategories filters on deleted
// alone.
constexpr const char *kCreateCategories = "CREATE TABLE IF NOT EXISTS categories ("
                                          "id TEXT PRIMARY KEY, "
                                          "name TEXT, "
                                          "description TEXT, "
                                          "icon TEXT, "
                                          "iconUrl TEXT, "
                                          "thumbnailUrl TEXT, "
                                          "coverUrl TEXT, "
                                          "localCoverPath TEXT, "
                                          "color TEXT, "
                                          "displayOrder INTEGER, "
                                          "isActive INTEGER, "
                                          "createdAt TEXT, "
                                          "bookCount INTEGER, "
                                          "updatedAt INTEGER NOT NULL, "
                                          "deleted INTEGER NOT NULL DEFAULT 0)";

// These column names are repeated in kJobColumns, which updateJob checks against, so the two lists
// must change together.
constexpr const char *kCreateJobs = "CREATE TABLE IF NOT EXISTS transfer_jobs ("
                                    "id TEXT PRIMARY KEY, "
                                    "type TEXT, "
                                    "bookId TEXT, "
                                    "total INTEGER, "
                                    "completed INTEGER, "
                                    "status TEXT, "
                                    "updatedAt INTEGER, "
                                    "message TEXT)";

// SQLite accepts a NOT NULL column in ALTER TABLE only with a non-null default. The default of 1
// also keeps the books already stored visible to getBooks, which by request filters on isActive =
// 1.
constexpr const char *kAddIsActive = "ALTER TABLE books ADD COLUMN isActive INTEGER NOT NULL DEFAULT 1";
// Nullable, so rows stored before the column existed simply read as NULL.
constexpr const char *kAddPublishDate = "ALTER TABLE books ADD COLUMN publishDate TEXT";

// The only names updateJob lets into its SQL text.
const std::array<const char *, 8> kJobColumns {
    "id", "type", "bookId", "total", "completed", "status", "updatedAt", "message"};

// Columns that older files may lack, added in this order.
void checkColumns(SqliteDatabase &db)
{
    // The names the table really has decide what is added, not the stored version, so running this
    // again changes nothing. The books table must already exist, because ALTER TABLE fails without
    // it.
    QSet<QString> columns;
    for (const ordered_json &row : db.query("PRAGMA table_info(books)")) {
        const ordered_json &name = row.value("name", ordered_json());
        if (name.is_string() && !name.get_ref<const std::string &>().empty())
            columns.insert(QString::fromStdString(name.get<std::string>()));
    }
    // ADD COLUMN has no IF NOT EXISTS form in SQLite and fails on a duplicate name, hence the test
    // first.
    if (!columns.contains(QStringLiteral("isActive")))
        db.execute(kAddIsActive);
    if (!columns.contains(QStringLiteral("publishDate")))
        db.execute(kAddPublishDate);
}

// Brings a file of any earlier version up to kSchemaVersion. A file with a higher version than
// this code knows skips both branches and only has its columns checked.
void prepareSchema(SqliteDatabase &db)
{
    const int version = db.userVersion();
    // SQLite reports 0 for a file whose version was never set, which includes a newly created one.
    if (version == 0) {
        // The version is part of the transaction, so a failure halfway leaves it at 0 and the next
        // opening starts over instead of trusting half a schema.
        db.transaction([&db] {
            db.execute(kCreateBooks);
            db.execute(kCreateCategories);
            db.execute(kCreateJobs);
            db.setUserVersion(BookLocalDb::kSchemaVersion);
        });
    } else if (version < BookLocalDb::kSchemaVersion) {
        // A file at version 1 first gets isActive, then checkColumns finds that column present and
        // adds publishDate if it is missing. A file at version 2 or later, but below the current
        // one, relies on checkColumns alone.
        db.transaction([&db, version] {
            if (version < 2)
                db.execute(kAddIsActive);
            checkColumns(db);
            db.setUserVersion(BookLocalDb::kSchemaVersion);
        });
    }
    // A file that claims the current version may still lack a column (a failed earlier upgrade).
    checkColumns(db);
}

QString databaseFile(const QString &folder)
{
    // An empty folder name, or a folder that cannot be created, leads to the fallback folder
    // rather than to an error.
    if (!folder.isEmpty() && QDir().mkpath(folder))
        return QDir(folder).filePath(BookLocalDb::kFileName);
    return QDir(BookLocalDb::fallbackFolder()).filePath(BookLocalDb::kFileName);
}

// "INSERT OR REPLACE INTO table (a, b) VALUES (?, ?)" for the row's columns, which come from our own row forms.
std::string replaceStatement(const char *table, const ordered_json &row)
{
    // Names and marks grow in the same loop, so their counts match. The names go into the text
    // unescaped, so rows must never take their keys from outside data.
    std::string columns;
    std::string marks;
    for (const auto &[column, value] : row.items()) {
        columns += (columns.empty() ? "" : ", ") + column;
        marks += marks.empty() ? "?" : ", ?";
    }
    // REPLACE removes a row with the same primary key before inserting, so a column absent from
    // the new row gets its default or NULL and does not keep its old value.
    return std::string("INSERT OR REPLACE INTO ") + table + " (" + columns + ") VALUES (" + marks + ")";
}

// The values in the row's own key order. ordered_json keeps insertion order, so the first value
// meets the first mark that replaceStatement wrote for the same row.
std::vector<ordered_json> values(const ordered_json &row)
{
    std::vector<ordered_json> list;
    list.reserve(row.size());
    for (const auto &[column, value] : row.items())
        list.push_back(value);
    return list;
}

// Every row in one transaction through one prepared statement.
void replaceRows(SqliteDatabase &db, const char *table, const std::vector<ordered_json> &rows)
{
    db.transaction([&] {
        // The first row fixes the column list for the whole batch: later rows must have the same
        // keys in the same order, or their values land in the wrong columns. The list must not be
        // empty; the upsert methods return early in that case.
        SqliteStatement statement(db.handle(), replaceStatement(table, rows.front()));
        for (const ordered_json &row : rows) {
            statement.bindAll(values(row));
            while (statement.step()) { }
            // SQLite refuses new bindings on a statement that has been stepped and not reset, so
            // this has to come before the next round.
            statement.reset();
        }
    });
}

// The SQL must take the identifier as its single parameter. An identifier without a row changes
// nothing, and the identifiers are marked in one transaction, together or not at all.
void markDeleted(SqliteDatabase &db, const char *sql, const QStringList &ids)
{
    db.transaction([&] {
        SqliteStatement statement(db.handle(), sql);
        for (const QString &id : ids) {
            statement.bindAll({ordered_json(id)});
            while (statement.step()) { }
            statement.reset();
        }
    });
}

bool isJobColumn(const std::string &name)
{
    // The comparison is exact, so "bookid" does not pass for "bookId".
    return std::find(kJobColumns.begin(), kJobColumns.end(), name) != kJobColumns.end();
}

} // namespace

// Touched only on the worker thread.
struct BookLocalDb::Connection {
    QString folder;
    std::unique_ptr<SqliteDatabase> db;

    SqliteDatabase &open()
    {
        // The member is set only after prepareSchema has succeeded. If opening or upgrading
        // throws, db stays null and the next job tries again from the start.
        if (!db) {
            auto opened = std::make_unique<SqliteDatabase>(databaseFile(folder));
            prepareSchema(*opened);
            db = std::move(opened);
        }
        return *db;
    }
};

// Nothing is opened here; the folder is only kept for the first job. The jobs capture the shared
// pointer by copy, so a job still running keeps the connection alive even when this object is
// gone.
BookLocalDb::BookLocalDb(QString databasesFolder, const Clock &clock)
    : m_connection(std::make_shared<Connection>(Connection {std::move(databasesFolder), nullptr}))
    , m_clock(clock)
{
}

QString BookLocalDb::defaultDatabasesFolder()
{
    // Empty when there is no support folder; given to the constructor, that makes databaseFile
    // choose the fallback folder.
    const QString support = ApplicationPaths::supportDirectory();
    return support.isEmpty() ? QString() : support + QStringLiteral("/databases");
}

QString BookLocalDb::fallbackFolder()
{
    return DbService::databasesFolder();
}

QCoro::Task<> BookLocalDb::database()
{
    // Opens the file and prepares the schema ahead of the first query. Once the connection is open
    // this does nothing more.
    auto task = m_worker.run([connection = m_connection] { connection->open(); });
    co_await task;
}

QCoro::Task<QList<BookModel>> BookLocalDb::getBooks(BookQuery query)
{
    // With deleted and inactive books left out, category "c1" and limit 20, the text becomes
    // "SELECT * FROM books WHERE deleted = 0 AND isActive = 1 AND categoryId = ? ORDER BY
    // createdAt DESC, id ASC LIMIT ?" with the parameters "c1" and 20. Parameters must be added in
    // the order of their marks, so the limit comes last.
    std::string sql = "SELECT * FROM books";
    std::vector<std::string> conditions;
    std::vector<ordered_json> parameters;
    if (!query.includeDeleted)
        conditions.emplace_back("deleted = 0");
    if (!query.includeInactive)
        conditions.emplace_back("isActive = 1");
    if (query.categoryId && !query.categoryId->isEmpty()) {
        conditions.emplace_back("categoryId = ?");
        parameters.emplace_back(*query.categoryId);
    }
    for (size_t i = 0; i < conditions.size(); ++i)
        sql += (i == 0 ? " WHERE " : " AND ") + conditions[i];
    // The order is set only along with a limit, where it decides which books are kept; without one
    // the rows come in no promised order. createdAt is text and compares as such, NULL sorts last,
    // and the id settles ties so that repeated calls pick the same books.
    if (query.limit) {
        sql += " ORDER BY createdAt DESC, id ASC LIMIT ?";
        parameters.emplace_back(*query.limit);
    }
    auto task = m_worker.run([connection = m_connection, sql, parameters] {
        QList<BookModel> books;
        for (const ordered_json &row : connection->open().query(sql, parameters))
            books.append(BookModel::fromDbMap(row));
        return books;
    });
    co_return co_await task;
}

QCoro::Task<std::optional<BookModel>> BookLocalDb::getBookById(QString bookId)
{
    // Deleted and inactive books are found too, unlike in a filtered getBooks.
    auto task = m_worker.run([connection = m_connection, bookId]() -> std::optional<BookModel> {
        const std::vector<ordered_json> rows
            = connection->open().query("SELECT * FROM books WHERE id = ? LIMIT 1", {ordered_json(bookId)});
        if (rows.empty())
            return std::nullopt;
        return BookModel::fromDbMap(rows.front());
    });
    co_return co_await task;
}

QCoro::Task<QMap<QString, BookModel>> BookLocalDb::getBooksMap()
{
    auto task = m_worker.run([connection = m_connection] {
        QMap<QString, BookModel> books;
        // No filter, so the map also holds books marked deleted or inactive.
        for (const ordered_json &row : connection->open().query("SELECT * FROM books")) {
            BookModel book = BookModel::fromDbMap(row);
            // The key is copied first because the same call moves the book away, and the order in
            // which arguments are evaluated is not fixed.
            const QString id = book.id;
            books.insert(id, std::move(book));
        }
        return books;
    });
    co_return co_await task;
}

QCoro::Task<> BookLocalDb::upsertBooks(QList<BookModel> books)
{
    if (books.isEmpty())
        co_return;
    // The models become rows before the job starts, so the worker receives finished values and no
    // models.
    std::vector<ordered_json> rows;
    rows.reserve(books.size());
    for (const BookModel &book : books)
        rows.push_back(book.toDbMap());
    auto task = m_worker.run(
        [connection = m_connection, rows = std::move(rows)] { replaceRows(connection->open(), "books", rows); });
    co_await task;
}

QCoro::Task<> BookLocalDb::markBooksDeleted(QStringList bookIds)
{
    if (bookIds.isEmpty())
        co_return;
    auto task = m_worker.run([connection = m_connection, bookIds] {
        markDeleted(connection->open(), "UPDATE books SET deleted = 1 WHERE id = ?", bookIds);
    });
    co_await task;
}

QCoro::Task<> BookLocalDb::updateBookLocalState(QString bookId, BookLocalState state)
{
    // Only the fields that are set reach the statement, so the others keep their stored values.
    // With a cover path and isDownloaded = true it reads "UPDATE books SET localCoverPath = ?,
    // isDownloaded = ? WHERE id = ?" with the path, 1 and the identifier.
    std::string assignments;
    std::vector<ordered_json> parameters;
    const auto set = [&](const char *column, ordered_json value) {
        assignments += (assignments.empty() ? "" : ", ") + std::string(column) + " = ?";
        parameters.push_back(std::move(value));
    };
    if (state.localCoverPath)
        set("localCoverPath", *state.localCoverPath);
    if (state.localFilePath)
        set("localFilePath", *state.localFilePath);
    if (state.isDownloaded)
        set("isDownloaded", *state.isDownloaded ? 1 : 0);
    if (state.readingProgress)
        set("readingProgress", *state.readingProgress);
    // Without any assignment the UPDATE would not be valid SQL.
    if (parameters.empty())
        co_return;
    // Added after the column values because the WHERE mark is the last one in the text.
    parameters.emplace_back(bookId);
    const std::string sql = "UPDATE books SET " + assignments + " WHERE id = ?";
    auto task
        = m_worker.run([connection = m_connection, sql, parameters] { connection->open().execute(sql, parameters); });
    co_await task;
}

QCoro::Task<QList<BookCategory>> BookLocalDb::getCategories(CategoryQuery query)
{
    // The time is taken before the job is queued and passed by value, so the worker never touches
    // the clock and all categories of one read share the same time.
    const QDateTime readTime = m_clock.nowLocal();
    const std::string sql
        = query.includeDeleted ? "SELECT * FROM categories" : "SELECT * FROM categories WHERE deleted = 0";
    auto task = m_worker.run([connection = m_connection, sql, readTime] {
        QList<BookCategory> categories;
        for (const ordered_json &row : connection->open().query(sql))
            categories.append(BookCategory::fromDbMap(row, readTime));
        return categories;
    });
    co_return co_await task;
}

QCoro::Task<QMap<QString, BookCategory>> BookLocalDb::getCategoriesMap()
{
    const QDateTime readTime = m_clock.nowLocal();
    auto task = m_worker.run([connection = m_connection, readTime] {
        QMap<QString, BookCategory> categories;
        for (const ordered_json &row : connection->open().query("SELECT * FROM categories")) {
            BookCategory category = BookCategory::fromDbMap(row, readTime);
            const QString id = category.id;
            categories.insert(id, std::move(category));
        }
        return categories;
    });
    co_return co_await task;
}

QCoro::Task<> BookLocalDb::upsertCategories(QList<BookCategory> categories)
{
    if (categories.isEmpty())
        co_return;
    std::vector<ordered_json> rows;
    rows.reserve(categories.size());
    for (const BookCategory &category : categories)
        rows.push_back(category.toDbMap());
    auto task = m_worker.run(
        [connection = m_connection, rows = std::move(rows)] { replaceRows(connection->open(), "categories", rows); });
    co_await task;
}

QCoro::Task<> BookLocalDb::markCategoriesDeleted(QStringList categoryIds)
{
    if (categoryIds.isEmpty())
        co_return;
    auto task = m_worker.run([connection = m_connection, categoryIds] {
        markDeleted(connection->open(), "UPDATE categories SET deleted = 1 WHERE id = ?", categoryIds);
    });
    co_await task;
}

QCoro::Task<> BookLocalDb::upsertJob(TransferJob job)
{
    const ordered_json row = job.toDbMap();
    auto task = m_worker.run([connection = m_connection, row] {
        // Statement and values come from the same row, so their order agrees. A job with the same
        // identifier is replaced as a whole; updateJob changes single columns.
        connection->open().execute(replaceStatement("transfer_jobs", row), values(row));
    });
    co_await task;
}

QCoro::Task<> BookLocalDb::updateJob(QString jobId, ordered_json columns)
{
    if (!columns.is_object() || columns.empty())
        co_return;
    // Column names cannot be bound, so only the table's own names may reach the statement.
    std::string assignments;
    std::vector<ordered_json> parameters;
    for (const auto &[column, value] : columns.items()) {
        // Checked before any job is queued, so one unknown name leaves the database untouched; the
        // exception reaches the caller when it awaits the task.
        if (!isJobColumn(column))
            throw std::invalid_argument("not a column of transfer_jobs: " + column);
        assignments += (assignments.empty() ? "" : ", ") + column + " = ?";
        parameters.push_back(value);
    }
    parameters.emplace_back(jobId);
    const std::string sql = "UPDATE transfer_jobs SET " + assignments + " WHERE id = ?";
    auto task
        = m_worker.run([connection = m_connection, sql, parameters] { connection->open().execute(sql, parameters); });
    co_await task;
}

QCoro::Task<QList<TransferJob>> BookLocalDb::getJobs()
{
    auto task = m_worker.run([connection = m_connection] {
        QList<TransferJob> jobs;
        // A job whose status is NULL is left out as well, because comparing NULL with != is not
        // true in SQL.
        for (const ordered_json &row :
            connection->open().query("SELECT * FROM transfer_jobs WHERE status != 'completed' ORDER BY updatedAt DESC"))
            jobs.append(TransferJob::fromDbMap(row));
        return jobs;
    });
    co_return co_await task;
}

QCoro::Task<> BookLocalDb::clearOfflineData()
{
    auto task = m_worker.run([connection = m_connection] {
        SqliteDatabase &db = connection->open();
        // Really deletes the rows, including those only marked deleted. One transaction keeps the
        // three tables in step, and the tables and the schema version stay, so the open connection
        // remains usable.
        db.transaction([&db] {
            db.execute("DELETE FROM books");
            db.execute("DELETE FROM categories");
            db.execute("DELETE FROM transfer_jobs");
        });
    });
    co_await task;
}
