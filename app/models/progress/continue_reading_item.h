#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <optional>

// The compact card of a continue-reading item in the offline home snapshot.
struct ContinueReadingItem {
    QString id {};
    QString title {};
    std::optional<QString> thumbnailUrl {};
    std::optional<QString> author {};
    int progressPercent = 0; // 0..100
    bool isBook = false;

    // Reads the snapshot's several spellings; never fails (missing or unreadable values take their defaults).
    static ContinueReadingItem fromJson(const ordered_json &object);
    // "thumbnailUrl" and "author" only when present.
    ordered_json toJson() const;

    bool operator==(const ContinueReadingItem &) const = default;
};
