/*
 * Keeps JSON values in an ordered map and serves the KvStore interface from it. Writes go through
 * put(), typed reads through find() and a kv_value reader, so kinds are converted on reading and
 * not on writing. No method waits for anything, and writes answer true.
 */
#include "app/storage/memory_store.h"

namespace {
// Lets find() return a reference for a missing key too; the readers turn its null into an empty
// optional.
const kv_value::Value kAbsent;
}

const kv_value::Value &MemoryStore::find(const QString &key) const
{
    // The reference holds only until the entry is overwritten or erased, so callers convert it at
    // once.
    const auto found = m_values.find(key);
    return found == m_values.end() ? kAbsent : found->second;
}

bool MemoryStore::put(const QString &key, kv_value::Value value)
{
    // Replaces an earlier value whatever its kind: after setInt() with 7, getString() gives "7".
    m_values[key] = std::move(value);
    return true;
}

QSet<QString> MemoryStore::getKeys() const
{
    QSet<QString> keys;
    for (const auto &entry : m_values)
        keys.insert(entry.first);
    return keys;
}

std::optional<QString> MemoryStore::getString(const QString &key) const
{
    return kv_value::asString(find(key));
}

std::optional<qint64> MemoryStore::getInt(const QString &key) const
{
    return kv_value::asInt(find(key));
}

std::optional<bool> MemoryStore::getBool(const QString &key) const
{
    return kv_value::asBool(find(key));
}

std::optional<double> MemoryStore::getDouble(const QString &key) const
{
    return kv_value::asDouble(find(key));
}

std::optional<QStringList> MemoryStore::getStringList(const QString &key) const
{
    return kv_value::asStringList(find(key));
}

QCoro::Task<bool> MemoryStore::setString(QString key, QString value)
{
    co_return put(key, value.toStdString());
}

QCoro::Task<bool> MemoryStore::setInt(QString key, qint64 value)
{
    co_return put(key, value);
}

QCoro::Task<bool> MemoryStore::setBool(QString key, bool value)
{
    co_return put(key, value);
}

QCoro::Task<bool> MemoryStore::setDouble(QString key, double value)
{
    co_return put(key, value);
}

QCoro::Task<bool> MemoryStore::setStringList(QString key, QStringList value)
{
    co_return put(key, kv_value::fromStringList(value));
}

QCoro::Task<bool> MemoryStore::remove(QString key)
{
    // Erasing a missing key does nothing and still counts as success.
    m_values.erase(key);
    co_return true;
}
