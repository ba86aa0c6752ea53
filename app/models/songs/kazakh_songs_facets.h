#pragma once

#include <QString>

// One entry of a facet list: the value put into the filter, the label shown and the number of songs.
struct KazakhSongsFacetOption {
    QString value;
    QString label;
    qint64 count = 0;

    friend bool operator==(const KazakhSongsFacetOption &, const KazakhSongsFacetOption &) = default;
};

// One performer and the number of their songs.
struct KazakhArtistSummary {
    QString name;
    qint64 songCount = 0;

    friend bool operator==(const KazakhArtistSummary &, const KazakhArtistSummary &) = default;
};
