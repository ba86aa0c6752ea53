/*
 * Remembers when each running job was first missing from a server list, so polling for it can end
 * after the limit.
 */
#include "app/controllers/ai_hub/ai_hub_unlisted_jobs.h"

#include "app/utils/async/clock.h"

qint64 AiHubUnlistedJobs::nowMs() const
{
    return m_clock.steadyMicros() / 1000;
}

void AiHubUnlistedJobs::note(const QStringList &running, const QSet<QString> &listed)
{
    const qint64 now = nowMs();
    // A job that is listed or has stopped loses its entry, so a later absence starts a fresh
    // count.
    for (auto entry = m_since.begin(); entry != m_since.end();) {
        if (listed.contains(entry.key()) || !running.contains(entry.key()))
            entry = m_since.erase(entry);
        else
            ++entry;
    }
    for (const QString &key : running) {
        // An existing time is kept; renewing it would put the limit off at each listing.
        if (!listed.contains(key) && !m_since.contains(key))
            m_since.insert(key, now);
    }
}

bool AiHubUnlistedJobs::worthPolling(const QString &key) const
{
    const auto found = m_since.constFind(key);
    if (found == m_since.constEnd())
        return true;
    return nowMs() - *found < m_limit.count();
}
