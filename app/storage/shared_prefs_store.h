#pragma once

#include "app/storage/kv_store.h"

#include <memory>

class PlatformPreferences;

// The key-value store over the process's platform preferences store (the one the host edits too). Every operation
// forwards to it; a value of another kind than the one asked for reads as absent.
class SharedPrefsStore : public KvStore {
public:
    explicit SharedPrefsStore(PlatformPreferences &preferences);

    // Over PlatformPreferences::instance().
    static QCoro::Task<std::shared_ptr<SharedPrefsStore>> create();

    PlatformPreferences &preferences() const { return m_preferences; }
    // Reads the values again from the file (after the host removed keys there). True when it was read.
    QCoro::Task<bool> reload();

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
    PlatformPreferences &m_preferences;
};
