#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>

class Clock;

// Which running jobs the server's lists have left out, and since when (steady clock): a job left out for longer
// than the limit is no longer polled for. Keyed by the job's id or key.
class AiHubUnlistedJobs {
public:
    AiHubUnlistedJobs(Clock &clock, std::chrono::milliseconds limit)
        : m_clock(clock)
        , m_limit(limit)
    {
    }

    // After a successful listing: notes the running jobs it left out, forgets those it listed or that stopped.
    void note(const QStringList &running, const QSet<QString> &listed);
    // Running, and not left out of the server's lists for the limit.
    bool worthPolling(const QString &key) const;

private:
    qint64 nowMs() const;

    Clock &m_clock;
    std::chrono::milliseconds m_limit;
    QHash<QString, qint64> m_since;
};
