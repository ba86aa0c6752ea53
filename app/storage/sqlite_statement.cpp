/*
 * Wraps one SQLite statement from compilation to finalizing, with JSON values on both sides. The
 * usual path is construct, bindAll, then step and row in turn, or rows for the whole result; reset
 * comes before another round of binding. Any result code that is not a success goes through fail
 * and leaves as a SqliteError.
 */
#include "app/storage/sqlite_statement.h"

#include "app/storage/sqlite_error.h"

#include <sqlite3.h>

SqliteStatement::SqliteStatement(sqlite3 *db, std::string_view sql)
    : m_db(db)
{
    // The length is passed because a string_view need not end in a zero. With no tail pointer,
    // only the first statement of the text is compiled. On an error SQLite leaves m_statement
    // null, so throwing from the constructor leaks nothing.
    const int code = sqlite3_prepare_v2(db, sql.data(), int(sql.size()), &m_statement, nullptr);
    if (code != SQLITE_OK)
        fail(code);
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

void SqliteStatement::fail(int code) const
{
    // sqlite3_errmsg describes the connection's latest call, so this must run before anything else
    // uses the connection.
    throw SqliteError(code, std::string(sqlite3_errstr(code)) + ": " + sqlite3_errmsg(m_db));
}

void SqliteStatement::bindAll(const std::vector<ordered_json> &values)
{
    // SQLite counts parameters from 1: values[0] goes to parameter 1.
    for (size_t i = 0; i < values.size(); ++i)
        bind(int(i + 1), values[i]);
}

void SqliteStatement::bind(int index, const ordered_json &value)
{
    int code = SQLITE_OK;
    switch (value.type()) {
    case ordered_json::value_t::null:
        code = sqlite3_bind_null(m_statement, index);
        break;
    case ordered_json::value_t::boolean:
        code = sqlite3_bind_int64(m_statement, index, value.get<bool>() ? 1 : 0);
        break;
    case ordered_json::value_t::number_integer:
        code = sqlite3_bind_int64(m_statement, index, value.get<sqlite3_int64>());
        break;
    case ordered_json::value_t::number_unsigned:
        // Beyond the signed range SQLite keeps only a real.
        if (value.get<quint64>() > quint64(std::numeric_limits<sqlite3_int64>::max()))
            code = sqlite3_bind_double(m_statement, index, value.get<double>());
        else
            code = sqlite3_bind_int64(m_statement, index, value.get<sqlite3_int64>());
        break;
    case ordered_json::value_t::number_float:
        code = sqlite3_bind_double(m_statement, index, value.get<double>());
        break;
    case ordered_json::value_t::string: {
        const std::string &text = value.get_ref<const std::string &>();
        // SQLITE_TRANSIENT makes SQLite copy the text now, so the caller's value may be gone by
        // the time step runs.
        code = sqlite3_bind_text64(m_statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    default: {
        const std::string text = json::compact(value);
        code = sqlite3_bind_text64(m_statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    }
    if (code != SQLITE_OK)
        fail(code);
}

bool SqliteStatement::step()
{
    const int code = sqlite3_step(m_statement);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    fail(code);
}

ordered_json SqliteStatement::row() const
{
    ordered_json row = ordered_json::object();
    const int count = sqlite3_column_count(m_statement);
    for (int column = 0; column < count; ++column) {
        const char *name = sqlite3_column_name(m_statement, column);
        // Columns of the same name share one entry: for two columns called id, the later value
        // replaces the earlier.
        ordered_json &value = row[name ? name : ""];
        switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_INTEGER:
            value = qint64(sqlite3_column_int64(m_statement, column));
            break;
        case SQLITE_FLOAT:
            value = sqlite3_column_double(m_statement, column);
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            // The text is fetched before its size, since fetching may convert the value and the
            // size must be that of the result. The explicit size keeps embedded zero bytes, and an
            // empty blob, which gives a null pointer, becomes an empty text.
            const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
            value = std::string(bytes ? bytes : "", size_t(sqlite3_column_bytes(m_statement, column)));
            break;
        }
        default:
            value = nullptr;
            break;
        }
    }
    return row;
}

std::vector<ordered_json> SqliteStatement::rows()
{
    std::vector<ordered_json> rows;
    while (step())
        rows.push_back(row());
    return rows;
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_statement);
    // sqlite3_reset keeps the old bindings; clearing them makes a parameter that is not bound
    // again NULL.
    sqlite3_clear_bindings(m_statement);
}
