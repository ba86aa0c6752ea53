#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <optional>

// A media category configured on the back end, offered when an upload is registered.
struct MediaCategoryOption {
    int id = 0;
    QString name {};
    // Lower case; "video" when the server gives none.
    QString mediaType = QStringLiteral("video");
    QString slug {};
    int sortOrder = 0;

    // None for a non-object; identifiers and names are checked by the caller.
    static std::optional<MediaCategoryOption> fromJson(const ordered_json &object);

    bool operator==(const MediaCategoryOption &) const = default;
};
