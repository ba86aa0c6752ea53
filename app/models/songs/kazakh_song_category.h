#pragma once

#include "app/utils/json/json.h"

#include <QList>
#include <QString>

// One category of the song catalogue.
struct KazakhSongCategory {
    qint64 order = 1;
    QString categoryCode;
    QString categorySlug;
    QString genreTitleKk; // the Kazakh title shown
    QString folderName;
    QString idRange;
    qint64 tracksCount = 0;
    double totalSizeMb = 0;
    double totalSizeGb = 0;
    double totalDurationHours = 0;
    QString coverUrl;
    QString description;

    static KazakhSongCategory fromJson(const ordered_json &map);
    ordered_json toJson() const;

    // The eleven categories used when neither the server nor the shipped catalogue gives any.
    static const QList<KazakhSongCategory> &defaults();

    friend bool operator==(const KazakhSongCategory &, const KazakhSongCategory &) = default;
};
