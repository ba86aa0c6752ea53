#include "app/services/recommendations/recommendation_event_queue.h"

#include "app/services/progress/progress_prefs.h"
#include "app/utils/async/serial_chain.h"

#include <QDebug>

namespace {

// One order for the queue's writes across every service instance of the process: the list is shared through the
// store.
SerialChain &pendingEventWrites()
{
    static SerialChain chain;
    return chain;
}

} // namespace

RecommendationEventQueue::RecommendationEventQueue(std::shared_ptr<KvStore> store)
    : m_store(std::move(store))
{
}

QCoro::Task<QStringList> RecommendationEventQueue::entries()
{
    try {
        QCoro::Task<PrefsStore> opening = progressPrefs::open(m_store);
        const PrefsStore prefs = co_await std::move(opening);
        co_return prefs.getStringList(kStoreKey).value_or(QStringList());
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Recommendations] the event queue could not be read:" << error.what();
    }
    co_return QStringList();
}

QCoro::Task<> RecommendationEventQueue::append(QString body)
{
    // Named: g++ 12 may destroy the captures of a lambda made inside a co_await expression twice.
    QCoro::Task<> step = pendingEventWrites().run<void>([store = m_store, body] { return appendNow(store, body); });
    co_await std::move(step);
}

QCoro::Task<> RecommendationEventQueue::removeConsumed(QStringList consumed)
{
    if (consumed.isEmpty())
        co_return;
    QCoro::Task<> step
        = pendingEventWrites().run<void>([store = m_store, consumed] { return removeNow(store, consumed); });
    co_await std::move(step);
}

QCoro::Task<> RecommendationEventQueue::appendNow(std::shared_ptr<KvStore> store, QString body)
{
    try {
        QCoro::Task<PrefsStore> opening = progressPrefs::open(store);
        PrefsStore prefs = co_await std::move(opening);
        QStringList list = prefs.getStringList(kStoreKey).value_or(QStringList());
        list << body;
        if (list.size() > kMaxEntries)
            list.erase(list.begin(), list.begin() + (list.size() - kMaxEntries));
        if (!co_await prefs.setStringList(kStoreKey, list))
            qDebug() << "[Recommendations] an event could not be queued";
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Recommendations] an event could not be queued:" << error.what();
    }
}

QCoro::Task<> RecommendationEventQueue::removeNow(std::shared_ptr<KvStore> store, QStringList consumed)
{
    try {
        QCoro::Task<PrefsStore> opening = progressPrefs::open(store);
        PrefsStore prefs = co_await std::move(opening);
        QStringList list = prefs.getStringList(kStoreKey).value_or(QStringList());
        for (const QString &entry : consumed)
            list.removeOne(entry); // the oldest copy: the one the replay read
        bool written = false;
        if (list.isEmpty())
            written = co_await prefs.remove(kStoreKey);
        else
            written = co_await prefs.setStringList(kStoreKey, list);
        if (!written)
            qDebug() << "[Recommendations] the replayed events could not be removed from the queue";
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Recommendations] the replayed events could not be removed:" << error.what();
    }
}
