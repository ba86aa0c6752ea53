#pragma once

#include <QString>
#include <optional>

// An article found by the search: its place in the catalogue's articles and what its tile shows.
struct HomeSearchArticleHit {
    // The article's valid thumbnail address, possibly empty.
    QString imageUrl {};
    int index = 0;
    // The cleaned summary; none when it is empty.
    std::optional<QString> summary {};
    // The cleaned title, never blank.
    QString title {};

    bool operator==(const HomeSearchArticleHit &) const = default;
};
