#pragma once

#include "app/models/songs/kazakh_song_item.h"

#include <QList>
#include <stdexcept>

// One page of songs, in the order to show.
struct PagedKazakhSongsResult {
    // An "items" value that is not a list.
    class FormatError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    qint64 totalCount = 0;
    qint64 page = 1;
    qint64 totalPages = 1;
    QList<KazakhSongItem> items;

    // Throws FormatError only for an "items" value that is not a list.
    static PagedKazakhSongsResult fromJson(const ordered_json &map);
};
