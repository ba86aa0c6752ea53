/*
 * Puts the KvStore interface over a PlatformPreferences box that holds JSON values. The typed
 * reads fetch through valueOf() and leave the conversion to kv_value, so a value written as one
 * kind can be asked for as another. Writes pass the value on in its own kind and answer what the
 * box answers. create() makes the folder before it builds the store; the constructor does not, so
 * a direct caller has to see to the folder.
 */
#include "app/storage/indexed_db_store.h"

#include "app/storage/kv_value.h"
#include "engine/application_paths.h"
#include "engine/platform_preferences.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

namespace {

// A missing key comes back as JSON null, which the kv_value readers turn into an empty optional.
kv_value::Value valueOf(const PlatformPreferences &box, const QString &key)
{
    return box.get(key.toStdString()).value_or(kv_value::Value());
}

} // namespace

IndexedDbStore::IndexedDbStore(QString filePath)
    : m_box(std::make_unique<PlatformPreferences>(std::move(filePath)))
{
}

// Defined here because unique_ptr needs the complete PlatformPreferences type to delete it, and
// the header only declares it.
IndexedDbStore::~IndexedDbStore() = default;

QString IndexedDbStore::defaultFilePath()
{
    return ApplicationPaths::documentsDirectory() + QStringLiteral("/app_cache.box.json");
}

QCoro::Task<std::shared_ptr<IndexedDbStore>> IndexedDbStore::create()
{
    const QString path = defaultFilePath();
    // The file name is cut off first, so only the parent folder is made; one that exists already
    // counts as success.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw std::runtime_error("cannot create the documents folder");
    co_return std::make_shared<IndexedDbStore>(path);
}

QSet<QString> IndexedDbStore::getKeys() const
{
    QSet<QString> keys;
    for (const std::string &key : m_box->keys())
        keys.insert(QString::fromStdString(key));
    return keys;
}

std::optional<QString> IndexedDbStore::getString(const QString &key) const
{
    return kv_value::asString(valueOf(*m_box, key));
}

std::optional<qint64> IndexedDbStore::getInt(const QString &key) const
{
    // A stored text "42" reads as 42; a stored 3.0 gives nothing, since its text form "3.0" is no
    // decimal integer.
    return kv_value::asInt(valueOf(*m_box, key));
}

std::optional<bool> IndexedDbStore::getBool(const QString &key) const
{
    return kv_value::asBool(valueOf(*m_box, key));
}

std::optional<double> IndexedDbStore::getDouble(const QString &key) const
{
    return kv_value::asDouble(valueOf(*m_box, key));
}

std::optional<QStringList> IndexedDbStore::getStringList(const QString &key) const
{
    return kv_value::asStringList(valueOf(*m_box, key));
}

QCoro::Task<bool> IndexedDbStore::setString(QString key, QString value)
{
    co_return m_box->set(key.toStdString(), value.toStdString());
}

QCoro::Task<bool> IndexedDbStore::setInt(QString key, qint64 value)
{
    co_return m_box->set(key.toStdString(), value);
}

QCoro::Task<bool> IndexedDbStore::setBool(QString key, bool value)
{
    co_return m_box->set(key.toStdString(), value);
}

QCoro::Task<bool> IndexedDbStore::setDouble(QString key, double value)
{
    co_return m_box->set(key.toStdString(), value);
}

QCoro::Task<bool> IndexedDbStore::setStringList(QString key, QStringList value)
{
    // Stored as a JSON array, so getString() on the same key gives text such as "[a, b]".
    co_return m_box->set(key.toStdString(), kv_value::fromStringList(value));
}

QCoro::Task<bool> IndexedDbStore::remove(QString key)
{
    // False when the box file could not be rewritten: the key is then still there.
    co_return m_box->remove(key.toStdString());
}
