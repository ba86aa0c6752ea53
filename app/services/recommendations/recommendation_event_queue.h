#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <qcoro/qcorotask.h>

class KvStore;

// The events that did not reach the back end, kept in the store as compact JSON texts, oldest first, at most 60.
// Every change of the list runs after the one before it in the whole process and re-reads the list first, so an
// event queued while a replay waits on the network survives the replay's write-back. Entries are told apart by
// their place, not their text: the process counts the entries that left the front of each store's list, so a
// replay removes exactly the entries it read, and a newer event with the same text stays. Store errors are logged
// and swallowed: the event in hand is then lost.
class RecommendationEventQueue {
public:
    static inline const QString kStoreKey = QStringLiteral("recommendations.pending_events.v1");
    static constexpr qsizetype kMaxEntries = 60;

    // store null: the process's store.
    explicit RecommendationEventQueue(std::shared_ptr<KvStore> store);

    // Appends the body; the oldest entries give way past 60.
    QCoro::Task<> append(QString body);
    // The entries as stored now, and where the first of them stands among all entries ever queued.
    struct Snapshot {
        QStringList entries;
        qint64 front = 0;
    };
    QCoro::Task<Snapshot> snapshot();
    // The entries as stored now (empty when missing or unreadable).
    QCoro::Task<QStringList> entries();
    // Removes the first `count` entries of the snapshot that begins at `front`, those still there, and keeps
    // whatever else the list holds by now; the key goes when nothing is left.
    QCoro::Task<> removeConsumed(qint64 front, qsizetype count);

private:
    // Static, holding the store: a step may run after the queue that asked for it has gone.
    static QCoro::Task<> appendNow(std::shared_ptr<KvStore> store, QString body);
    static QCoro::Task<Snapshot> readNow(std::shared_ptr<KvStore> store);
    static QCoro::Task<> removeNow(std::shared_ptr<KvStore> store, qint64 front, qsizetype count);

    std::shared_ptr<KvStore> m_store;
};
