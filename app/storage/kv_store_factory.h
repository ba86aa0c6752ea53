#pragma once

#include "app/storage/kv_store.h"
#include "app/utils/async/single_flight.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class Clock;

// Chooses the key-value back end once per run: the first candidate that stores, reads back and removes a probe
// value wins; when none does, a memory store (nothing outlives the run). Concurrent callers share one choice.
class KvStoreFactory {
public:
    struct Candidate {
        QString name; // for the log line of a failed set-up
        // Answers the store, or null or a throw when it cannot be set up.
        std::function<QCoro::Task<std::shared_ptr<KvStore>>()> open;
    };

    KvStoreFactory(const Clock &clock, std::vector<Candidate> candidates);

    // The process's factory: platform preferences with the file content cache, then the box.
    static KvStoreFactory &instance();

    QCoro::Task<std::shared_ptr<KvStore>> createStore();
    bool isReady() const { return m_ready; }
    // The chosen store; null before the choice.
    std::shared_ptr<KvStore> store() const { return m_ready ? m_store : nullptr; }

private:
    QCoro::Task<std::shared_ptr<KvStore>> initializeStore();
    static QCoro::Task<std::shared_ptr<KvStore>> openCandidate(Candidate candidate);
    QCoro::Task<bool> probe(std::shared_ptr<KvStore> candidate);

    const Clock &m_clock;
    std::vector<Candidate> m_candidates;
    std::shared_ptr<KvStore> m_store;
    bool m_ready = false;
    SingleFlight<std::shared_ptr<KvStore>> m_initialization;
};

// KvStoreFactory::instance().createStore().
QCoro::Task<std::shared_ptr<KvStore>> createStore();
