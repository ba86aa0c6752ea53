#pragma once

#include <QString>
#include <stdexcept>

// An article reply whose member holds a value of a kind the record cannot take ("categories" that is no list).
// It carries no user text: list readers skip the record and log the reason.
class ArticleFormatError : public std::runtime_error {
public:
    explicit ArticleFormatError(const QString &reason)
        : std::runtime_error(reason.toStdString())
    {
    }
};
