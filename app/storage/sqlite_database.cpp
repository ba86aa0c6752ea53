#include "app/storage/sqlite_database.h"

#include "app/storage/sqlite_error.h"
#include "app/storage/sqlite_statement.h"

#include <QFile>
#include <sqlite3.h>
#include <string>

SqliteDatabase::SqliteDatabase(const QString &path)
{
    const QByteArray file = QFile::encodeName(path);
    const int code = sqlite3_open_v2(file.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (code != SQLITE_OK) {
        const std::string message = std::string(sqlite3_errstr(code)) + ": " + (m_db ? sqlite3_errmsg(m_db) : "");
        sqlite3_close(m_db);
        throw SqliteError(code, message);
    }
    // Another connection to the same file (a second process) waits for its lock rather than failing at once.
    sqlite3_busy_timeout(m_db, 5000);
}

SqliteDatabase::~SqliteDatabase()
{
    sqlite3_close_v2(m_db);
}

void SqliteDatabase::execute(std::string_view sql, const std::vector<ordered_json> &parameters)
{
    SqliteStatement statement(m_db, sql);
    statement.bindAll(parameters);
    while (statement.step()) { }
}

std::vector<ordered_json> SqliteDatabase::query(std::string_view sql, const std::vector<ordered_json> &parameters)
{
    SqliteStatement statement(m_db, sql);
    statement.bindAll(parameters);
    return statement.rows();
}

void SqliteDatabase::transaction(const std::function<void()> &work)
{
    execute("BEGIN IMMEDIATE");
    try {
        work();
        execute("COMMIT");
    } catch (...) {
        // A failed COMMIT may already have ended the transaction; the rollback then has nothing to undo.
        if (!sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

int SqliteDatabase::userVersion()
{
    const std::vector<ordered_json> rows = query("PRAGMA user_version");
    if (rows.empty())
        return 0;
    return int(rows.front().begin()->get<qint64>());
}

void SqliteDatabase::setUserVersion(int version)
{
    // A pragma takes no bound parameter; the value is an integer formatted here, never outside text.
    execute("PRAGMA user_version = " + std::to_string(version));
}
