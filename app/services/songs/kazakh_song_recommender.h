#pragma once

#include "app/models/songs/kazakh_song_item.h"
#include "app/models/songs/kazakh_song_recommendation.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class KazakhSongsService;

// The songs tab's listening history and its next-song choice: the server's pick when it may be asked, else the
// device's scorer over the songs at hand; songs played in the last 12 hours are always held back. Over the context,
// catalogue and offline cache of its KazakhSongsService. UI thread only.
class KazakhSongRecommender {
public:
    explicit KazakhSongRecommender(KazakhSongsService &service);
    ~KazakhSongRecommender();
    KazakhSongRecommender(const KazakhSongRecommender &) = delete;
    KazakhSongRecommender &operator=(const KazakhSongRecommender &) = delete;

    QCoro::Task<> ensureRecommendationStateLoaded();
    QCoro::Task<> recordSongPlayed(KazakhSongItem song);
    QCoro::Task<> recordSongSkipped(KazakhSongItem song, qint64 completionPercent, qint64 listenedSeconds);
    QCoro::Task<> recordSongCompleted(KazakhSongItem song, qint64 listenedSeconds);
    QStringList getExcludedSongIdsWithinCooldown();
    QCoro::Task<KazakhSongRecommendationResult> recommendSongs(std::optional<QList<KazakhSongItem>> candidates,
        std::optional<QString> countryCode, std::optional<KazakhSongItem> currentSong, bool offlineOnly,
        std::optional<QString> preferredCategory);
    QCoro::Task<std::optional<RecommendedKazakhSongItem>> recommendNextSong(
        std::optional<QList<KazakhSongItem>> candidates, std::optional<QString> countryCode,
        std::optional<KazakhSongItem> currentSong, bool offlineOnly, std::optional<QString> preferredCategory);

    const QMap<QString, qint64> &playedAtBySongId() const { return m_playedAtBySongId; }
    const QStringList &completedSongIds() const { return m_completedSongIds; }
    const QStringList &skippedSongIds() const { return m_skippedSongIds; }

private:
    void pruneExpiredPlayedSongs();
    void readRecommendationState();
    QString playedMapText() const;
    QCoro::Task<> persistRecommendationState();
    void startEvent(QCoro::Task<> task);
    QCoro::Task<> postSongRecommendationEvent(
        qint64 completionPercent, QString eventType, qint64 listenedSeconds, QString songId);
    QCoro::Task<std::optional<KazakhSongRecommendationResult>> askServerForNext(
        const std::optional<KazakhSongItem> &currentSong, const QStringList &completed, const QStringList &skipped,
        const QStringList &excluded, const std::optional<QString> &preferredCategory,
        const std::optional<QString> &countryCode);

    KazakhSongsService &m_service;
    QMap<QString, qint64> m_playedAtBySongId;
    QStringList m_completedSongIds;
    QStringList m_skippedSongIds;
    bool m_recommendationStateLoaded = false;
    // Lets event tasks still running after the recommender has gone see that it has.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
