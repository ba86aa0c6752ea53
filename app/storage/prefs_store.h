#pragma once

#include "app/storage/kv_store.h"

#include <memory>

// The facade every feature reads and writes its small persistent state through. Facades are cheap: each holds the
// one chosen store, so what one writes every other reads at once.
class PrefsStore {
public:
    explicit PrefsStore(std::shared_ptr<KvStore> store);

    // A facade over the process's chosen store, waiting for the choice when it has not been made yet.
    static QCoro::Task<PrefsStore> getInstance();

    KvStore &store() const { return *m_store; }
    const std::shared_ptr<KvStore> &sharedStore() const { return m_store; }

    std::optional<QString> getString(const QString &key) const { return m_store->getString(key); }
    std::optional<qint64> getInt(const QString &key) const { return m_store->getInt(key); }
    std::optional<bool> getBool(const QString &key) const { return m_store->getBool(key); }
    std::optional<double> getDouble(const QString &key) const { return m_store->getDouble(key); }
    std::optional<QStringList> getStringList(const QString &key) const { return m_store->getStringList(key); }

    QCoro::Task<bool> setString(QString key, QString value)
    {
        return m_store->setString(std::move(key), std::move(value));
    }
    QCoro::Task<bool> setInt(QString key, qint64 value) { return m_store->setInt(std::move(key), value); }
    QCoro::Task<bool> setBool(QString key, bool value) { return m_store->setBool(std::move(key), value); }
    QCoro::Task<bool> setDouble(QString key, double value) { return m_store->setDouble(std::move(key), value); }
    QCoro::Task<bool> setStringList(QString key, QStringList value)
    {
        return m_store->setStringList(std::move(key), std::move(value));
    }
    QCoro::Task<bool> remove(QString key) { return m_store->remove(std::move(key)); }

    // Storage repair: removes every key but the protected ones (StorageRepairKeys), one removal at a time.
    QCoro::Task<> clearContentCache();

private:
    std::shared_ptr<KvStore> m_store;
};
