#pragma once

#include <QString>
#include <optional>

// What the song events send of a song; the songs catalogue converts its records into it.
struct RecommendedSong {
    QString id {};
    std::optional<QString> title {};
    std::optional<QString> performer {};
    std::optional<QString> categoryCode {};
    std::optional<QString> songType {};
    std::optional<QString> genre {};
    std::optional<QString> style {};
    std::optional<QString> rhythm {};
    std::optional<QString> instrument {};
    std::optional<QString> accompaniment {};
    std::optional<qint64> year {};
};
