#pragma once

#include "app/controllers/media/media_hub_layout.h"
#include "app/models/home/daily_discovery_candidate.h"
#include "app/models/home/daily_discovery_copy.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// The media hub's pick of the day: one playable entry per tab, kept while the hub lives and moved on with the
// three-hour slot, and the reasons for the day's candidates, asked for once per owner and day.
class MediaHubDailyDiscovery {
public:
    static constexpr int kCandidateCount = 16;

    using ReasonsLoader = std::function<QCoro::Task<DailyDiscoveryCopy>(
        QList<DailyDiscoveryCandidate> candidates, QDateTime day, QString owner, QString scope)>;

    // No loader: no reasons.
    MediaHubDailyDiscovery(ReasonsLoader loadReasons, QDateTime day);

    const DailyDiscoveryCopy &copy() const { return m_copy; }
    const QDateTime &day() const { return m_day; }

    // Asks for the reasons of the first candidates; true when a new copy came while `alive` held.
    QCoro::Task<bool> loadCopy(QList<MediaCatalogEntry> candidates, QString owner, std::shared_ptr<bool> alive);
    // The tab's pick among the playable entries with an open action.
    std::optional<MediaCatalogEntry> pick(const QList<MediaCatalogEntry> &entries, MediaPrimaryTab tab);
    // A new day and new picks when `now` is in another slot than the day's; true when it was.
    bool moveToSlotOf(const QDateTime &now);

private:
    ReasonsLoader m_loadReasons;
    QDateTime m_day;
    QString m_key;
    DailyDiscoveryCopy m_copy;
    QMap<MediaPrimaryTab, QString> m_pickByTab;
};
