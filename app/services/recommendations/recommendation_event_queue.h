#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <qcoro/qcorotask.h>

class KvStore;

// The events that did not reach the back end, kept in the store as compact JSON texts, oldest first, at most 60.
// Every change of the list runs after the one before it in the whole process and re-reads the list first, so an
// event queued while a replay waits on the network survives the replay's write-back. Store errors are logged and
// swallowed: the event in hand is then lost.
class RecommendationEventQueue {
public:
    static inline const QString kStoreKey = QStringLiteral("recommendations.pending_events.v1");
    static constexpr qsizetype kMaxEntries = 60;

    // store null: the process's store.
    explicit RecommendationEventQueue(std::shared_ptr<KvStore> store);

    // Appends the body; the oldest entries give way past 60.
    QCoro::Task<> append(QString body);
    // The entries as stored now (empty when missing or unreadable).
    QCoro::Task<QStringList> entries();
    // Removes the entries a replay consumed, each once, and keeps whatever else the list holds by now; the key
    // goes when nothing is left.
    QCoro::Task<> removeConsumed(QStringList consumed);

private:
    // Static, holding the store: a step may run after the queue that asked for it has gone.
    static QCoro::Task<> appendNow(std::shared_ptr<KvStore> store, QString body);
    static QCoro::Task<> removeNow(std::shared_ptr<KvStore> store, QStringList consumed);

    std::shared_ptr<KvStore> m_store;
};
