#pragma once

#include <QString>
#include <optional>

// A topic offered for a book translation. Its reader arrives with the book translation client.
struct AiBookTranslationTopic {
    QString id;
    QString label;
    std::optional<QString> description {};

    bool operator==(const AiBookTranslationTopic &) const = default;
};
