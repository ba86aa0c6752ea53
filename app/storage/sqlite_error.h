#pragma once

#include <stdexcept>
#include <string>

// A failure reported by SQLite: its result code and message, passed to callers unchanged.
class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string &message)
        : std::runtime_error(message)
        , m_code(code)
    {
    }
    int code() const { return m_code; }

private:
    int m_code;
};
