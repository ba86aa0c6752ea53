/*
 * Wraps the shared KvStore in a small object passed by value. getInstance() takes the chosen store
 * from the factory, or waits for the choice.
 */
#include "app/storage/prefs_store.h"

#include "app/storage/kv_store_factory.h"
#include "app/storage/storage_repair_keys.h"

PrefsStore::PrefsStore(std::shared_ptr<KvStore> store)
    : m_store(std::move(store))
{
}

QCoro::Task<PrefsStore> PrefsStore::getInstance()
{
    KvStoreFactory &factory = KvStoreFactory::instance();
    if (factory.isReady())
        co_return PrefsStore(factory.store());
    co_return PrefsStore(co_await factory.createStore());
}

QCoro::Task<> PrefsStore::clearContentCache()
{
    // The store lives on while the removals run, even should the facade go.
    const std::shared_ptr<KvStore> store = m_store;
    // The loop walks this separate set, so removals do not disturb it.
    const QSet<QString> keys = store->getKeys();
    for (const QString &key : keys) {
        // Removals run one by one, and a false answer does not stop the rest.
        if (!StorageRepairKeys::isProtected(key))
            co_await store->remove(key);
    }
}
