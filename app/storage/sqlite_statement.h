#pragma once

#include "app/utils/json/json.h"

#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement. Values go in only as bound parameters and come out as JSON values: null, integers,
// reals and texts (UTF-8); blobs are read as texts. Used on one thread at a time, like its connection.
class SqliteStatement {
public:
    // Throws SqliteError when the text does not compile.
    SqliteStatement(sqlite3 *db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    // Binds parameters 1..n in order: booleans as 1 and 0, lists and objects as their JSON text.
    void bindAll(const std::vector<ordered_json> &values);
    void bind(int index, const ordered_json &value);

    // Runs to the next row: true when a row is ready, false when the statement is done.
    bool step();
    // The current row, keyed by column name in column order.
    ordered_json row() const;
    // Every remaining row.
    std::vector<ordered_json> rows();
    // Ready to run again with new parameters.
    void reset();

private:
    [[noreturn]] void fail(int code) const;

    sqlite3 *m_db;
    sqlite3_stmt *m_statement = nullptr;
};
