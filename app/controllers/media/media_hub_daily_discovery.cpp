/*
 * Remembers one picked entry id per tab and the reasons for the current owner and day. Both depend
 * on m_day, which moveToSlotOf moves forward; loadCopy keys its request by it, and pick derives
 * the starting choice from its hour.
 */
#include "app/controllers/media/media_hub_daily_discovery.h"

#include "app/services/books/home_discovery_selection.h"

#include <algorithm>

MediaHubDailyDiscovery::MediaHubDailyDiscovery(ReasonsLoader loadReasons, QDateTime day)
    : m_loadReasons(std::move(loadReasons))
    , m_day(std::move(day))
{
}

QCoro::Task<bool> MediaHubDailyDiscovery::loadCopy(
    QList<MediaCatalogEntry> candidates, QString owner, std::shared_ptr<bool> alive)
{
    const QString key = owner + u':' + HomeDiscoverySelection::dayKey(m_day);
    if (candidates.isEmpty() || key == m_key || !m_loadReasons)
        co_return false;
    // Stored before the wait, so a repeated call for the same owner and day does not ask again.
    m_key = key;
    QList<DailyDiscoveryCandidate> offered;
    for (qsizetype i = 0; i < candidates.size() && i < kCandidateCount; ++i)
        offered.append(
            DailyDiscoveryCandidate {candidates[i].id, candidates[i].title, std::nullopt, candidates[i].description});
    QCoro::Task<DailyDiscoveryCopy> loading = m_loadReasons(std::move(offered), m_day, owner, u"media"_s);
    DailyDiscoveryCopy copy = co_await std::move(loading);
    // alive is tested first because m_key may no longer exist. A different key means a newer
    // request has taken over.
    if (!*alive || m_key != key)
        co_return false;
    m_copy = std::move(copy);
    co_return true;
}

std::optional<MediaCatalogEntry> MediaHubDailyDiscovery::pick(
    const QList<MediaCatalogEntry> &entries, MediaPrimaryTab tab)
{
    QList<MediaCatalogEntry> candidates;
    for (const MediaCatalogEntry &entry : entries) {
        if (entry.isPlayable && entry.onOpen)
            candidates.append(entry);
    }
    if (candidates.isEmpty())
        return std::nullopt;
    const QString stored = m_pickByTab.value(tab);
    auto pick = std::find_if(candidates.cbegin(), candidates.cend(),
        [&stored](const MediaCatalogEntry &entry) { return !stored.isEmpty() && entry.id == stored; });
    // At 14:00 the slot is 14 / 3 = 4, and with three candidates 4 % 3 picks index 1.
    if (pick == candidates.cend())
        pick = candidates.cbegin() + (m_day.time().hour() / 3) % candidates.size();
    m_pickByTab.insert(tab, pick->id);
    return *pick;
}

bool MediaHubDailyDiscovery::moveToSlotOf(const QDateTime &now)
{
    if (HomeDiscoverySelection::slotKey(m_day) == HomeDiscoverySelection::slotKey(now))
        return false;
    m_day = now;
    // Otherwise pick would find the remembered ids and keep the old choice.
    m_pickByTab.clear();
    return true;
}
