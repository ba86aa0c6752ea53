#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <optional>

struct BookModel;

// A book a translation can be started for: a hit of the back end's book search or a catalogue book.
struct AiBookSearchResult {
    // Empty when the source gives none.
    QString id;
    QString title;
    std::optional<QString> author {};
    std::optional<QString> description {};
    std::optional<QString> coverUrl {};

    // siteOrigin: the base of a relative cover address.
    static AiBookSearchResult fromJson(const ordered_json &object, const QString &siteOrigin);
    static AiBookSearchResult fromBookModel(const BookModel &book);

    bool operator==(const AiBookSearchResult &) const = default;
};
