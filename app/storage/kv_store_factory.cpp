/*
 * Tries the candidate back ends in order and settles on the first that passes a write and
 * read-back, or on process memory when none does. createStore() answers at once when the choice is
 * made; otherwise it joins the single run of initializeStore(), which sends each candidate through
 * openCandidate() and probe(). Those two turn exceptions into null or false and a log line, so a
 * broken back end does not keep the next from being tried.
 */
#include "app/storage/kv_store_factory.h"

#include "app/platform/system/system_clock.h"
#include "app/storage/memory_store.h"
#include "app/utils/async/clock.h"

#include <QDebug>
#include <exception>

namespace {

// The probe overwrites and removes this key, so no feature may keep data under it.
const QString kProbeKey = QStringLiteral("__probe__");

QString describe(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &caught) {
        return QString::fromUtf8(caught.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

// The clock is held by reference and must outlive the factory. The first memory store is a
// placeholder that store() hides until the choice is made.
KvStoreFactory::KvStoreFactory(const Clock &clock, std::vector<Candidate> candidates)
    : m_clock(clock)
    , m_candidates(std::move(candidates))
    , m_store(std::make_shared<MemoryStore>())
{
}

QCoro::Task<std::shared_ptr<KvStore>> KvStoreFactory::createStore()
{
    if (m_ready)
        co_return std::shared_ptr<KvStore>(m_store); // a copy: QCoro moves from a named member
    co_return co_await m_initialization.run([this] { return initializeStore(); });
}

QCoro::Task<std::shared_ptr<KvStore>> KvStoreFactory::initializeStore()
{
    for (const Candidate &candidate : m_candidates) {
        std::shared_ptr<KvStore> store = co_await openCandidate(candidate);
        QCoro::Task<bool> probing = probe(store); // named: see CONTRIBUTING.md
        if (co_await std::move(probing)) {
            m_store = store;
            m_ready = true;
            co_return store;
        }
    }
    // Also reached with an empty candidate list. The fallback counts as ready, so later calls do
    // not try the candidates again.
    m_store = std::make_shared<MemoryStore>();
    m_ready = true;
    co_return std::shared_ptr<KvStore>(m_store);
}

QCoro::Task<std::shared_ptr<KvStore>> KvStoreFactory::openCandidate(Candidate candidate)
{
    std::exception_ptr failure;
    try {
        co_return co_await candidate.open();
    } catch (...) {
        failure = std::current_exception();
    }
    qDebug().noquote() << candidate.name + QStringLiteral(" init failed: ") + describe(failure);
    co_return std::shared_ptr<KvStore>();
}

QCoro::Task<bool> KvStoreFactory::probe(std::shared_ptr<KvStore> candidate)
{
    if (!candidate)
        co_return false;
    std::exception_ptr failure;
    try {
        // The time makes the value differ between probes: if 1000 is left from an earlier one and
        // 2000 is written now, reading back 1000 fails.
        const QString value = QString::number(m_clock.nowUtcMs());
        QCoro::Task<bool> writing = candidate->setString(kProbeKey, value); // named: see CONTRIBUTING.md
        if (!co_await std::move(writing))
            co_return false;
        const std::optional<QString> readBack = candidate->getString(kProbeKey);
        // The answer is not looked at, so the verdict rests on the read-back; a throw here still
        // fails the candidate.
        co_await candidate->remove(kProbeKey);
        co_return readBack == value;
    } catch (...) {
        failure = std::current_exception();
    }
    qDebug().noquote() << QStringLiteral("Storage probe failed: ") + describe(failure);
    co_return false;
}

QCoro::Task<std::shared_ptr<KvStore>> createStore()
{
    return KvStoreFactory::instance().createStore();
}
