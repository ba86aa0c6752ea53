#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <optional>

// One song of the catalogue as the server, the shipped catalogue and the offline cache store it, with the getters
// that derive its classification. Immutable: a change makes a new record.
struct KazakhSongItem {
    QString id;
    qint64 index = 0;
    QString title;
    QString performer;
    QString composer;
    QString lyricist;
    QString genre;
    QString style;
    QString year; // free text: a year, a span or words
    QString era;
    QString mood;
    QString language;
    QString categoryCode;
    QString categoryFolder;
    double durationSec = 0;
    double fileSizeMb = 0;
    double bitrateKbps = 320;
    qint64 sampleRateHz = 44100;
    QString format = QStringLiteral("mp3");
    QString coverUrl;
    QString audioUrl;
    std::optional<QString> vodFileId;
    std::optional<QString> vodPlayUrl;
    bool hasLyrics = false;
    std::optional<QString> lyrics;
    bool isRestrictedInChina = false;
    bool offlineDownloadAllowed = true;
    QString songType;
    QString rhythm;
    QString instrument;
    QString accompaniment;
    QString traditionalSchool;

    static KazakhSongItem fromJson(const ordered_json &map);
    // The stored form, the five classification keys written from the effective getters.
    ordered_json toJson() const;
    // A copy with the lyrics replaced when given, and hasLyrics set in every case.
    KazakhSongItem copyWith(std::optional<QString> newLyrics = std::nullopt) const;

    // The song's id trimmed and upper-cased: what the cache and the listening history key by.
    QString key() const { return id.trimmed().toUpper(); }

    QString primaryStreamUrl() const;
    std::optional<QString> fallbackStreamUrl() const;
    QString formattedDuration() const;
    bool shouldAppearForCountry(const std::optional<QString> &countryCode) const;
    std::optional<int> parsedNumericYear() const;

    QString effectiveSongType() const;
    QString effectiveRhythm() const;
    QString effectiveInstrument() const;
    QString effectiveAccompaniment() const;
    QString effectiveTraditionalSchool() const;
    bool isEstrada() const;
    bool isHitSong() const;
    // 0 estrada hit, 1 other estrada, 2 other hit, 3 the rest.
    int guestRecommendationPriorityTier() const;

    friend bool operator==(const KazakhSongItem &, const KazakhSongItem &) = default;
};
