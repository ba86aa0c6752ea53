#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <functional>
#include <string_view>
#include <vector>

struct sqlite3;

// One open SQLite connection (closed with the object). Not shared between threads at the same time: the
// owner keeps all its use on one worker. Every value reaches SQL as a bound parameter.
class SqliteDatabase {
public:
    // Opens or creates the file; throws SqliteError.
    explicit SqliteDatabase(const QString &path);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    // Runs one statement with its parameters, throwing away any rows.
    void execute(std::string_view sql, const std::vector<ordered_json> &parameters = {});
    // Runs one statement and returns its rows, each keyed by column name in column order.
    std::vector<ordered_json> query(std::string_view sql, const std::vector<ordered_json> &parameters = {});

    // Runs the work inside one transaction: committed when it returns, rolled back when it throws.
    void transaction(const std::function<void()> &work);

    // The schema version kept in the file (0 for a new file).
    int userVersion();
    void setUserVersion(int version);

    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};
