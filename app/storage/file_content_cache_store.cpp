/*
 * Keeps string values whose keys have a cache prefix in one file per key, with a copy in memory
 * that serves reads; everything else passes to the preferences store. create makes the folder,
 * loads the files and migrates older copies before handing the store out. After that, setString
 * and remove on cache keys pass through enqueue, which runs them one at a time, and each changes
 * memory only once the disk step has succeeded.
 */
#include "app/storage/file_content_cache_store.h"

#include "app/storage/shared_prefs_store.h"
#include "engine/thread_hand_off.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <array>
#include <stdexcept>
#include <unistd.h>

namespace {

// This list decides both which keys are routed to files and which files are loaded, so dropping a
// prefix leaves its files on disk unread. The last entry has no closing dot, so a key such as
// "cached_books_v2" matches too.
const std::array<QString, 7> kCachePrefixes {QStringLiteral("offline.home_snapshot."),
    QStringLiteral("offline.home_preview."), QStringLiteral("offline.bookshelf_snapshot."),
    QStringLiteral("article.cache."), QStringLiteral("media.catalog.snapshot."),
    QStringLiteral("media.uploaded_videos."), QStringLiteral("cached_books")};

const QString kSuffix = QStringLiteral(".json");

// Encoded as a URI component: letters, digits and - _ . ! ~ * ' ( ) stay, every other byte becomes %XX.
QString encodeKey(const QString &key)
{
    // Escaping keeps a key to a single file name: "article.cache.a/b" becomes
    // "article.cache.a%2Fb", so the slash cannot point into a subfolder.
    return QString::fromLatin1(key.toUtf8().toPercentEncoding("!~*'()"));
}

std::optional<QString> decodeUtf8(const QByteArray &bytes)
{
    // A leading byte-order mark is part of the stored value, not a marker to drop.
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    // Malformed bytes give no value at all, rather than text with replacement characters in it.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> decodeKey(const QString &fileName)
{
    if (!fileName.endsWith(kSuffix))
        return std::nullopt;
    const QString encoded = fileName.chopped(kSuffix.size());
    return decodeUtf8(QByteArray::fromPercentEncoding(encoded.toLatin1()));
}

// Writes to "<path>.tmp", flushed to disk, then renames it over the path.
void writeAtomically(const QString &path, const QByteArray &bytes)
{
    // A leftover temporary file ends in ".tmp", which the "*.json" filter in load passes over, and
    // the next write to the same key truncates it.
    const QString temporary = path + QStringLiteral(".tmp");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot open the cache file: " + file.errorString().toStdString());
    // A short write counts as failure. The fsync comes before the rename so that the final name
    // does not come to stand for content that has not reached the disk.
    if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        file.close();
        QFile::remove(temporary);
        throw std::runtime_error("cannot write the cache file");
    }
    file.close();
    // The POSIX rename replaces an existing file in one step, so the path holds either the old
    // value or the new one; QFile::rename would refuse an existing target.
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temporary);
        throw std::runtime_error("cannot rename the cache file into place");
    }
}

} // namespace

// The first gate starts open, so the first queued operation does not wait.
FileContentCacheStore::FileContentCacheStore(std::shared_ptr<SharedPrefsStore> preferences, QString folder)
    : m_preferences(std::move(preferences))
    , m_folder(std::move(folder))
    , m_tail(std::make_shared<Gate>(Gate {true, {}}))
{
}

bool FileContentCacheStore::isFileContentCacheKey(const QString &key)
{
    for (const QString &prefix : kCachePrefixes) {
        if (key.startsWith(prefix))
            return true;
    }
    return false;
}

QString FileContentCacheStore::file(const QString &key) const
{
    return m_folder + QLatin1Char('/') + encodeKey(key) + kSuffix;
}

QCoro::Task<std::shared_ptr<FileContentCacheStore>> FileContentCacheStore::create(
    QString folder, RemoveLegacy removeLegacy, std::shared_ptr<SharedPrefsStore> preferences)
{
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create the content cache folder");
    auto store = std::make_shared<FileContentCacheStore>(std::move(preferences), std::move(folder));
    // Loading comes first because migrateLegacy looks in m_memory to see which keys already have a
    // file.
    co_await store->load();
    co_await store->migrateLegacy(std::move(removeLegacy));
    co_return store;
}

QCoro::Task<> FileContentCacheStore::load()
{
    QDir dir(m_folder);
    if (!dir.exists())
        throw std::runtime_error("cannot list the content cache folder");
    // Links are not followed: a file the cache did not write itself is never read into it.
    const QFileInfoList entries
        = dir.entryInfoList({QStringLiteral("*.json")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        const std::optional<QString> key = decodeKey(entry.fileName());
        if (!key || !isFileContentCacheKey(*key))
            continue; // not ours: left on disk
        QFile file(entry.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            continue;
        // A file that cannot be decoded stays out of memory, so getString falls through to the
        // preferences for its key.
        if (std::optional<QString> value = co_await decode(bytes))
            m_memory.insert(*key, *value);
    }
}

// Calls writeFile directly, without enqueue: create has not returned the store yet, so no other
// operation competes with it.
QCoro::Task<> FileContentCacheStore::migrateLegacy(RemoveLegacy removeLegacy)
{
    QStringList migrated;
    for (const QString &key : m_preferences->getKeys()) {
        if (!isFileContentCacheKey(key))
            continue;
        const std::optional<QString> legacy = m_preferences->getString(key);
        if (!legacy)
            continue;
        try {
            // The file wins over an older copy in the preferences.
            if (!m_memory.contains(key))
                co_await writeFile(key, *legacy);
            // Keys that already had a file are listed as well, so their outdated copies are
            // removed along with the freshly copied ones.
            migrated << key;
        } catch (const std::exception &) {
            // Left out: asked again at the next start.
        }
    }
    if (migrated.isEmpty() || !removeLegacy)
        co_return;
    try {
        co_await removeLegacy(migrated);
    } catch (const std::exception &) {
        // The legacy copies stay; they are found again at the next start.
    }
}

// Large values are converted on a worker so that a long cached document does not hold up the UI thread.
QCoro::Task<QByteArray> FileContentCacheStore::encode(QString value)
{
    if (value.size() <= kForegroundConversionLimit)
        co_return value.toUtf8();
    QCoro::Task<QByteArray> converting = threadHandOff::run([value] { return value.toUtf8(); });
    const QByteArray bytes = co_await std::move(converting);
    co_return bytes;
}

QCoro::Task<std::optional<QString>> FileContentCacheStore::decode(QByteArray bytes)
{
    // The limit counts bytes here but UTF-16 units in encode, so Cyrillic text, at two bytes a
    // letter, moves to the worker at about half the length.
    if (bytes.size() <= kForegroundConversionLimit)
        co_return decodeUtf8(bytes);
    QCoro::Task<std::optional<QString>> converting = threadHandOff::run([bytes] { return decodeUtf8(bytes); });
    const std::optional<QString> value = co_await std::move(converting);
    co_return value;
}

QCoro::Task<bool> FileContentCacheStore::writeFile(QString key, QString value)
{
    const QByteArray bytes = co_await encode(value);
    // Disk first, memory second: if the write throws, reads go on returning the previous value, in
    // step with the file still in place.
    writeAtomically(file(key), bytes);
    m_memory.insert(key, value);
    co_return true;
}

QCoro::Task<bool> FileContentCacheStore::removeFile(QString key)
{
    const QString path = file(key);
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw std::runtime_error("cannot delete the cache file");
    m_memory.remove(key);
    // A legacy copy may still be in the preferences; left there, getString would fall back to it
    // and the removed key would seem to return.
    if (m_preferences->getKeys().contains(key))
        co_return co_await m_preferences->remove(key);
    co_return true;
}

// Runs operations in call order through a chain of gates. With calls A, B and C, A waits on the
// gate left by the call before it, B on A's gate and C on B's. Gates have no lock, so calls and
// resumptions must not overlap on different threads.
QCoro::Task<bool> FileContentCacheStore::enqueue(std::function<QCoro::Task<bool>()> operation)
{
    struct Wait {
        Gate *gate;
        bool await_ready() const noexcept { return gate->open; }
        void await_suspend(std::coroutine_handle<> caller) { gate->waiting.push_back(caller); }
        void await_resume() const noexcept { }
    };
    // Nothing suspends between reading the tail and replacing it, so two calls cannot end up
    // waiting on the same gate. Holding the shared pointer keeps the previous gate alive for the
    // raw pointer in Wait.
    const std::shared_ptr<Gate> previous = m_tail;
    const auto mine = std::make_shared<Gate>();
    m_tail = mine;
    co_await Wait {previous.get()};

    std::exception_ptr failure;
    bool result = false;
    try {
        result = co_await operation();
    } catch (...) {
        failure = std::current_exception();
    }
    // A failed operation never stops the ones queued after it.
    mine->open = true;
    // The gate is opened before this, so a later call that finds it does not suspend. resume()
    // runs the next operation up to its next suspension before this call delivers its own result.
    const std::vector<std::coroutine_handle<>> waiting = std::move(mine->waiting);
    for (const std::coroutine_handle<> next : waiting)
        next.resume();
    // Rethrown only after the gate is open, so the caller sees the error and the queue still moves
    // on.
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

QSet<QString> FileContentCacheStore::getKeys() const
{
    // A set, so a key present both in the preferences and in memory is reported once.
    QSet<QString> keys = m_preferences->getKeys();
    for (auto entry = m_memory.cbegin(); entry != m_memory.cend(); ++entry)
        keys.insert(entry.key());
    return keys;
}

std::optional<QString> FileContentCacheStore::getString(const QString &key) const
{
    // Memory wins over a legacy copy that could not be removed from the preferences.
    if (const auto found = m_memory.constFind(key); found != m_memory.cend())
        return *found;
    return m_preferences->getString(key);
}

std::optional<qint64> FileContentCacheStore::getInt(const QString &key) const
{
    return m_preferences->getInt(key);
}

std::optional<bool> FileContentCacheStore::getBool(const QString &key) const
{
    return m_preferences->getBool(key);
}

std::optional<double> FileContentCacheStore::getDouble(const QString &key) const
{
    return m_preferences->getDouble(key);
}

std::optional<QStringList> FileContentCacheStore::getStringList(const QString &key) const
{
    return m_preferences->getStringList(key);
}

QCoro::Task<bool> FileContentCacheStore::setString(QString key, QString value)
{
    if (!isFileContentCacheKey(key))
        co_return co_await m_preferences->setString(key, value);
    // Named, not a temporary inside the co_await: g++ 12 may destroy such a temporary twice.
    std::function<QCoro::Task<bool>()> operation = [this, key, value] { return writeFile(key, value); };
    co_return co_await enqueue(std::move(operation));
}

// This and the other non-string setters skip the prefix test and the queue, so even a key with a
// cache prefix goes to the preferences.
QCoro::Task<bool> FileContentCacheStore::setInt(QString key, qint64 value)
{
    return m_preferences->setInt(std::move(key), value);
}

QCoro::Task<bool> FileContentCacheStore::setBool(QString key, bool value)
{
    return m_preferences->setBool(std::move(key), value);
}

QCoro::Task<bool> FileContentCacheStore::setDouble(QString key, double value)
{
    return m_preferences->setDouble(std::move(key), value);
}

QCoro::Task<bool> FileContentCacheStore::setStringList(QString key, QStringList value)
{
    return m_preferences->setStringList(std::move(key), std::move(value));
}

QCoro::Task<bool> FileContentCacheStore::remove(QString key)
{
    if (!isFileContentCacheKey(key))
        co_return co_await m_preferences->remove(key);
    // The key is captured by value because the operation may run after a wait; this is a plain
    // pointer, so the store must outlive its queued operations.
    std::function<QCoro::Task<bool>()> operation = [this, key] { return removeFile(key); };
    co_return co_await enqueue(std::move(operation));
}
