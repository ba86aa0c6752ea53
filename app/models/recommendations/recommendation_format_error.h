#pragma once

#include <QString>
#include <stdexcept>

// A feed entry whose member holds a value of a kind the item cannot take ("categories" that is no list). The
// reader of the whole feed then falls back to its cache.
class RecommendationFormatError : public std::runtime_error {
public:
    explicit RecommendationFormatError(const QString &reason)
        : std::runtime_error(reason.toStdString())
    {
    }
};
