#pragma once

#include "app/storage/kv_store.h"

#include <QHash>
#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

class SharedPrefsStore;

// Keeps the string values of content-cache keys (large JSON snapshots) in one file each under its folder, with a
// copy in memory so reads stay synchronous, and leaves every other key in the platform preferences store. File
// writes and removals run one after another in the order asked, so the last write of a key wins.
class FileContentCacheStore : public KvStore {
public:
    // Asks the host to drop legacy copies of the keys from the platform store; true when it did.
    using RemoveLegacy = std::function<QCoro::Task<bool>(QStringList keys)>;

    // Values longer than this many UTF-16 units are converted to and from UTF-8 on a worker thread.
    static constexpr qsizetype kForegroundConversionLimit = 65536;

    // Loads every cache file of the folder, then moves legacy copies of cache keys out of the preferences store.
    // Throws std::runtime_error when the folder cannot be made or listed.
    static QCoro::Task<std::shared_ptr<FileContentCacheStore>> create(
        QString folder, RemoveLegacy removeLegacy, std::shared_ptr<SharedPrefsStore> preferences);

    static bool isFileContentCacheKey(const QString &key);

    FileContentCacheStore(std::shared_ptr<SharedPrefsStore> preferences, QString folder);

    // The file that holds the key's value.
    QString file(const QString &key) const;
    // How many conversions went to the worker thread, for tests of the size limit.
    int backgroundConversionCount() const { return m_backgroundConversions; }

    QSet<QString> getKeys() const override;

    std::optional<QString> getString(const QString &key) const override;
    std::optional<qint64> getInt(const QString &key) const override;
    std::optional<bool> getBool(const QString &key) const override;
    std::optional<double> getDouble(const QString &key) const override;
    std::optional<QStringList> getStringList(const QString &key) const override;

    QCoro::Task<bool> setString(QString key, QString value) override;
    QCoro::Task<bool> setInt(QString key, qint64 value) override;
    QCoro::Task<bool> setBool(QString key, bool value) override;
    QCoro::Task<bool> setDouble(QString key, double value) override;
    QCoro::Task<bool> setStringList(QString key, QStringList value) override;
    QCoro::Task<bool> remove(QString key) override;

private:
    // One queued operation's completion, which the next operation waits for.
    struct Gate {
        bool open = false;
        std::vector<std::coroutine_handle<>> waiting;
    };

    QCoro::Task<> load();
    QCoro::Task<> migrateLegacy(RemoveLegacy removeLegacy);
    QCoro::Task<bool> enqueue(std::function<QCoro::Task<bool>()> operation);
    QCoro::Task<bool> writeFile(QString key, QString value);
    QCoro::Task<bool> removeFile(QString key);
    QCoro::Task<QByteArray> encode(QString value);
    QCoro::Task<std::optional<QString>> decode(QByteArray bytes);

    std::shared_ptr<SharedPrefsStore> m_preferences;
    QString m_folder;
    QHash<QString, QString> m_memory;
    std::shared_ptr<Gate> m_tail;
    int m_backgroundConversions = 0;
};
