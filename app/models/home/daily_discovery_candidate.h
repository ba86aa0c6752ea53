#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <optional>

// One item offered to the assistant for the day's pick reasons.
struct DailyDiscoveryCandidate {
    QString id;
    QString title;
    std::optional<QString> author {};
    std::optional<QString> description {};

    // "id", "title", then "author" when known and the description without tags, cut to 300 characters, when any.
    ordered_json toJson() const;
};
