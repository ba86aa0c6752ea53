#pragma once

#include <QString>
#include <stdexcept>

// A catalogue record whose typed member holds a value of another kind (a number where a title belongs). It
// carries no user text: list readers skip the record and log the reason.
class BookFormatError : public std::runtime_error {
public:
    explicit BookFormatError(const QString &reason)
        : std::runtime_error(reason.toStdString())
    {
    }
};
