#pragma once

#include <stdexcept>
#include <string>

// Failure of the synthesis archive reader and of the synthesis engine: a ready Kazakh message, or the cancellation
// of a synthesis.
class ZelmoraTtsError : public std::runtime_error {
public:
    enum class Kind { Message, Cancelled };

    explicit ZelmoraTtsError(const std::string &message)
        : std::runtime_error(message)
        , m_kind(Kind::Message)
    {
    }
    static ZelmoraTtsError cancelled() { return ZelmoraTtsError(Kind::Cancelled, "Дыбыстау тоқтатылды."); }

    Kind kind() const { return m_kind; }
    bool isCancelled() const { return m_kind == Kind::Cancelled; }
    std::string message() const { return what(); }

private:
    ZelmoraTtsError(Kind kind, const std::string &message)
        : std::runtime_error(message)
        , m_kind(kind)
    {
    }

    Kind m_kind;
};
