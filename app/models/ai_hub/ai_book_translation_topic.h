#pragma once

#include "app/utils/json/json.h"

#include <QList>
#include <QString>
#include <optional>

// A topic offered for a book translation.
struct AiBookTranslationTopic {
    QString id;
    QString label;
    std::optional<QString> description {};

    static AiBookTranslationTopic fromJson(const ordered_json &object);
    // A bare text entry: id and label are the text, trimmed.
    static AiBookTranslationTopic fromText(const QString &text);
    // Offered when no endpoint gives topics, in this order.
    static QList<AiBookTranslationTopic> builtIns();

    bool operator==(const AiBookTranslationTopic &) const = default;
};
