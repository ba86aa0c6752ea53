/*
 * Keeps shared objects by type in a list ordered by insertion, each with an optional closure that
 * disposes of it. current() answers the mounted registry or a process-wide fallback. The header's
 * templates look up and insert under the mutex; endType takes an entry out under it and disposes
 * after releasing its own lock.
 */
#include "app/services/startup/service_registry.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<ServiceRegistry *> mountedRegistry {nullptr};

} // namespace

ServiceRegistry::ServiceRegistry() = default;

ServiceRegistry::~ServiceRegistry()
{
    endAll();
    ServiceRegistry *self = this;
    // Clears the pointer only if it still names this registry, so another one made current since
    // then stays mounted.
    mountedRegistry.compare_exchange_strong(self, nullptr);
}

ServiceRegistry &ServiceRegistry::current()
{
    if (ServiceRegistry *mounted = mountedRegistry.load())
        return *mounted;
    // Never destroyed: what tools and unmounted tests make lives to the end of the process, as it always did.
    static ServiceRegistry *const fallback = new ServiceRegistry;
    return *fallback;
}

void ServiceRegistry::makeCurrent()
{
    mountedRegistry.store(this);
}

// find, insert and remove take no lock themselves: the caller must hold m_mutex.
std::shared_ptr<void> ServiceRegistry::find(std::type_index type) const
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.type == type; });
    return it == m_entries.end() ? nullptr : it->object;
}

void ServiceRegistry::insert(std::type_index type, std::shared_ptr<void> object, std::function<void()> dispose)
{
    // provide removes and inserts again, so a replacement counts as newest and endAll reaches it
    // before older services.
    m_entries.push_back(Entry {type, std::move(object), std::move(dispose)});
}

void ServiceRegistry::remove(std::type_index type)
{
    std::erase_if(m_entries, [&](const Entry &e) { return e.type == type; });
}

void ServiceRegistry::endType(std::type_index type)
{
    Entry ended {type, nullptr, {}};
    {
        std::lock_guard lock(m_mutex);
        const auto it
            = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.type == type; });
        if (it == m_entries.end())
            return;
        ended = std::move(*it);
        m_entries.erase(it);
    }
    // Outside the lock: a service's end may still ask for the services it uses.
    if (ended.dispose)
        ended.dispose();
    ended.object.reset();
}

void ServiceRegistry::endAll()
{
    for (;;) {
        std::type_index newest = typeid(void);
        {
            // The newest entry is read afresh each round, since a dispose may add or end services.
            std::lock_guard lock(m_mutex);
            if (m_entries.empty())
                return;
            newest = m_entries.back().type;
        }
        endType(newest);
    }
}
