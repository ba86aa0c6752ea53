#include "app/services/recommendations/recommendation_event_queue.h"

#include "app/services/progress/progress_prefs.h"
#include "app/utils/async/serial_chain.h"

#include <QDebug>
#include <algorithm>
#include <map>

namespace {

// One order for the queue's writes across every service instance of the process: the list is shared through the
// store.
SerialChain &pendingEventWrites()
{
    static SerialChain chain;
    return chain;
}

// Per store: how many entries have left the front of its list in this process, trimmed or replayed. Only
// differences between two readings count, so a store that starts out holding entries needs no first value.
qint64 &frontOf(const std::shared_ptr<KvStore> &store)
{
    static std::map<const KvStore *, qint64> fronts;
    return fronts[store.get()];
}

} // namespace

RecommendationEventQueue::RecommendationEventQueue(std::shared_ptr<KvStore> store)
    : m_store(std::move(store))
{
}

QCoro::Task<RecommendationEventQueue::Snapshot> RecommendationEventQueue::snapshot()
{
    // In the chain: the list and its front are read together, between two writes.
    QCoro::Task<Snapshot> step = pendingEventWrites().run<Snapshot>([store = m_store] { return readNow(store); });
    Snapshot read = co_await std::move(step);
    co_return read;
}

QCoro::Task<QStringList> RecommendationEventQueue::entries()
{
    QCoro::Task<Snapshot> reading = snapshot();
    const Snapshot read = co_await std::move(reading);
    co_return read.entries;
}

QCoro::Task<RecommendationEventQueue::Snapshot> RecommendationEventQueue::readNow(std::shared_ptr<KvStore> store)
{
    Snapshot read {.entries = {}, .front = frontOf(store)};
    try {
        QCoro::Task<PrefsStore> opening = progressPrefs::open(store);
        const PrefsStore prefs = co_await std::move(opening);
        read.entries = prefs.getStringList(kStoreKey).value_or(QStringList());
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Recommendations] the event queue could not be read:" << error.what();
    }
    co_return read;
}

QCoro::Task<> RecommendationEventQueue::append(QString body)
{
    // Named: g++ 12 may destroy the captures of a lambda made inside a co_await expression twice.
    QCoro::Task<> step = pendingEventWrites().run<void>([store = m_store, body] { return appendNow(store, body); });
    co_await std::move(step);
}

QCoro::Task<> RecommendationEventQueue::removeConsumed(qint64 front, qsizetype count)
{
    if (count <= 0)
        co_return;
    QCoro::Task<> step = pendingEventWrites().run<void>(
        [store = m_store, front, count] { return removeNow(store, front, count); });
    co_await std::move(step);
}

QCoro::Task<> RecommendationEventQueue::appendNow(std::shared_ptr<KvStore> store, QString body)
{
    try {
        QCoro::Task<PrefsStore> opening = progressPrefs::open(store);
        PrefsStore prefs = co_await std::move(opening);
        QStringList list = prefs.getStringList(kStoreKey).value_or(QStringList());
        list << body;
        const qsizetype trimmed = std::max<qsizetype>(0, list.size() - kMaxEntries);
        list.erase(list.begin(), list.begin() + trimmed);
        QCoro::Task<bool> writing = prefs.setStringList(kStoreKey, list); // named: see CONTRIBUTING.md
        if (co_await std::move(writing))
            frontOf(store) += trimmed;
        else
            qDebug() << "[Recommendations] an event could not be queued";
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Recommendations] an event could not be queued:" << error.what();
    }
}

QCoro::Task<> RecommendationEventQueue::removeNow(std::shared_ptr<KvStore> store, qint64 front, qsizetype count)
{
    try {
        QCoro::Task<PrefsStore> opening = progressPrefs::open(store);
        PrefsStore prefs = co_await std::move(opening);
        QStringList list = prefs.getStringList(kStoreKey).value_or(QStringList());
        // Entries that left the front since the snapshot are gone already; the rest of those read lead the list.
        const qint64 gone = frontOf(store) - front;
        const qsizetype left = qsizetype(std::clamp<qint64>(qint64(count) - gone, 0, list.size()));
        if (left == 0)
            co_return;
        list.erase(list.begin(), list.begin() + left);
        bool written = false;
        if (list.isEmpty())
            written = co_await prefs.remove(kStoreKey);
        else
            written = co_await prefs.setStringList(kStoreKey, list);
        if (written)
            frontOf(store) += left;
        else
            qDebug() << "[Recommendations] the replayed events could not be removed from the queue";
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Recommendations] the replayed events could not be removed:" << error.what();
    }
}
