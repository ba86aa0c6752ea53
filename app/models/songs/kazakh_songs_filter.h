#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// What the player asks the catalogue for. A text field given to copyWith without a value is cleared; one not given
// stays, which is why copyWith takes each text as an optional of an optional.
struct KazakhSongsFilter {
    static constexpr int kPageSize = 60;

    std::optional<QString> category; // a category code, or the pseudo-category "HIT"
    std::optional<QString> search;
    std::optional<QString> performer;
    std::optional<QString> genre;
    std::optional<QString> style;
    std::optional<QString> era;
    std::optional<QString> year;
    std::optional<QString> mood;
    bool onlyCachedOffline = false;
    QString sortBy = QStringLiteral("index");
    QString sortOrder = QStringLiteral("asc");
    int page = 1;
    int pageSize = kPageSize;

    // "Not given" is std::nullopt; "given without a value" is an engaged optional holding std::nullopt.
    using TextChange = std::optional<std::optional<QString>>;
    struct Changes {
        TextChange category, search, performer, genre, style, era, year, mood;
        std::optional<bool> onlyCachedOffline;
        std::optional<QString> sortBy;
        std::optional<QString> sortOrder;
        std::optional<int> page;
    };
    KazakhSongsFilter copyWith(const Changes &changes) const;

    // The list request's query, in the server's key order; blank texts are left out, onlyCachedOffline never sent.
    QList<QPair<QString, QString>> toQueryParameters() const;
    bool hasActiveFilters() const;

    // Hits, newest first.
    static KazakhSongsFilter defaultFilter();
    // The songs kept on the device, in catalogue order.
    static KazakhSongsFilter offlineFilter();

    friend bool operator==(const KazakhSongsFilter &, const KazakhSongsFilter &) = default;
};
