/*
 * Adapts the synchronous PlatformPreferences to the KvStore interface, translating between Qt
 * types and the JSON-like values it holds. Nothing is cached here: a getter fetches the value,
 * checks its kind and converts it, and a setter passes the store's own success result back. The
 * writing calls are coroutines to fit the interface, but none of them waits for anything.
 */
#include "app/storage/shared_prefs_store.h"

#include "app/storage/kv_value.h"
#include "engine/platform_preferences.h"

SharedPrefsStore::SharedPrefsStore(PlatformPreferences &preferences)
    : m_preferences(preferences)
{
}

// Each call makes a new wrapper, yet all of them refer to the same preferences instance and so see
// the same values.
QCoro::Task<std::shared_ptr<SharedPrefsStore>> SharedPrefsStore::create()
{
    co_return std::make_shared<SharedPrefsStore>(PlatformPreferences::instance());
}

QCoro::Task<bool> SharedPrefsStore::reload()
{
    co_return m_preferences.reload();
}

QSet<QString> SharedPrefsStore::getKeys() const
{
    // The set is a copy, so a caller may remove keys from the store while walking through it.
    QSet<QString> keys;
    for (const std::string &key : m_preferences.keys())
        keys.insert(QString::fromStdString(key));
    return keys;
}

std::optional<QString> SharedPrefsStore::getString(const QString &key) const
{
    const std::optional<kv_value::Value> value = m_preferences.get(key.toStdString());
    // The kind is tested first because get<std::string>() throws on a value of another kind.
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get<std::string>());
}

std::optional<qint64> SharedPrefsStore::getInt(const QString &key) const
{
    const std::optional<kv_value::Value> value = m_preferences.get(key.toStdString());
    // Only integers pass: a stored 2.5 reads as absent rather than being cut to 2.
    if (!value || !value->is_number_integer())
        return std::nullopt;
    return value->get<qint64>();
}

std::optional<bool> SharedPrefsStore::getBool(const QString &key) const
{
    const std::optional<kv_value::Value> value = m_preferences.get(key.toStdString());
    // Numbers are not taken for booleans, so a stored 1 reads as absent.
    if (!value || !value->is_boolean())
        return std::nullopt;
    return value->get<bool>();
}

std::optional<double> SharedPrefsStore::getDouble(const QString &key) const
{
    // An integer stored where a double is read is still that number (a whole double is written as one).
    const std::optional<kv_value::Value> value = m_preferences.get(key.toStdString());
    if (!value || !value->is_number())
        return std::nullopt;
    return value->get<double>();
}

std::optional<QStringList> SharedPrefsStore::getStringList(const QString &key) const
{
    const std::optional<kv_value::Value> value = m_preferences.get(key.toStdString());
    // Only the outer array is checked here; its elements are left to asStringList.
    if (!value || !value->is_array())
        return std::nullopt;
    return kv_value::asStringList(*value);
}

QCoro::Task<bool> SharedPrefsStore::setString(QString key, QString value)
{
    co_return m_preferences.set(key.toStdString(), value.toStdString());
}

QCoro::Task<bool> SharedPrefsStore::setInt(QString key, qint64 value)
{
    co_return m_preferences.set(key.toStdString(), value);
}

QCoro::Task<bool> SharedPrefsStore::setBool(QString key, bool value)
{
    co_return m_preferences.set(key.toStdString(), value);
}

QCoro::Task<bool> SharedPrefsStore::setDouble(QString key, double value)
{
    co_return m_preferences.set(key.toStdString(), value);
}

QCoro::Task<bool> SharedPrefsStore::setStringList(QString key, QStringList value)
{
    co_return m_preferences.set(key.toStdString(), kv_value::fromStringList(value));
}

QCoro::Task<bool> SharedPrefsStore::remove(QString key)
{
    co_return m_preferences.remove(key.toStdString());
}
