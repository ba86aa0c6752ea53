#pragma once

#include "app/models/home/daily_discovery_candidate.h"
#include "app/models/home/daily_discovery_copy.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class AiAssistantService;
class KvStore;

// Once a day per reader and kind of content, one short reason for each of a few picks, written by the AI
// assistant and kept in the store for the rest of the day. A day is asked for at most once, even when the ask
// fails. UI thread only.
class DailyDiscoveryService {
public:
    static inline const QString kRecordPrefix = QStringLiteral("discovery.daily.v1.");
    static constexpr int kMaxSentCandidates = 16;
    static constexpr int kMaxReasonLength = 180;

    // store null: the process's store. assistant null: a new client of the process.
    explicit DailyDiscoveryService(
        std::shared_ptr<KvStore> store = nullptr, std::shared_ptr<AiAssistantService> assistant = nullptr);
    ~DailyDiscoveryService();

    // All callers of one day and key share one answer. Only a store that cannot be reached fails.
    QCoro::Task<DailyDiscoveryCopy> load(
        QList<DailyDiscoveryCandidate> candidates, QDateTime time, QString owner, QString scope);
    void dispose();

    // The exact prompt for these candidates (the first 16 are sent).
    static QString prompt(const QList<DailyDiscoveryCandidate> &candidates);
    // The reasons a reply gives for the ids offered.
    static QMap<QString, QString> decodeReply(const QString &reply, const QSet<QString> &ids);

private:
    struct Shared;
    // Runs a day's load to its end, whoever waits, and hands its outcome to every caller.
    static QCoro::Task<> drive(std::shared_ptr<Shared> shared, QCoro::Task<DailyDiscoveryCopy> task);
    QCoro::Task<DailyDiscoveryCopy> loadOnce(
        QString recordKey, QList<DailyDiscoveryCandidate> candidates, QDateTime time);

    std::shared_ptr<KvStore> m_store;
    std::shared_ptr<AiAssistantService> m_assistant;
    QHash<QString, std::shared_ptr<Shared>> m_loads;
};
