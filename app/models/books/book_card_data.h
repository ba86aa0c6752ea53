#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <optional>

// A compact reference to a book shown inside content (a book-card block).
struct BookCardData {
    std::optional<QString> id {};
    std::optional<QString> title {};
    std::optional<QString> author {};
    std::optional<QString> thumbnailUrl {};
    std::optional<QString> description {};
    std::optional<QString> subtitle {};

    // Reads the plain and the "book"-prefixed key forms; never fails, absent keys give none. The thumbnail is
    // cleaned and made absolute against the site origin.
    static BookCardData fromJson(const ordered_json &object);
    // The six fields under their plain names, in field order, absent ones as null.
    ordered_json toJson() const;

    // A card without identifier, title and picture shows nothing and is dropped by content readers.
    bool isEmpty() const;

    bool operator==(const BookCardData &) const = default;
};
